#pragma once

#include <cstdint>
#include <memory>

class dng_host;
class dng_image;

/// The formulas with which the camera models made luminance and chroma of their small raws: 1 to 6.
enum class CanonYCCMode : int32_t {
  kOffset512 = 1,
  kBias8 = 2,
  kBias16 = 3,
  kBias6 = 4,
  kBias4 = 5,
  kPlain = 6,
};

/// Turns a small raw's three planes (luminance, Cb and Cr, chroma given at even columns) into red, green and blue of
/// 14 bits. With the row blend, the chroma of each even row is first averaged with that of the row above.
void CanonYCCtoRGB(dng_host& host, std::unique_ptr<dng_image>& image, CanonYCCMode mode, bool chromaRowBlend);
