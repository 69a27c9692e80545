#pragma once

// The small raws of some Nikon cameras: two one-plane images whose rows hold luma pairs and chroma, which together
// make one RGB picture of their size.

#include <cstdint>
#include <span>

#include "foundation/math/function_1d.h"

class dng_host;
class dng_image;

/// The tone of the converted samples, from 0..1 to 0..1.
class zv_nikon_small_raw_linearization_curve final : public dng_1d_function {
 public:
  double Evaluate(double x) const override;
};

/// Converts the source rows of one parity: each group of four samples (Y0, Y1, Cb, Cr) gives two RGB pixels. Source row
/// y goes to destination row y / 2 + rowOffset, from column columnOffset on; both are interleaved RGB rows of
/// `width` samples in the source.
void NikonYCbCrRowsToRGB(std::span<const uint16_t> source, std::span<uint16_t> destination, uint32_t width,
                         uint32_t parity, uint32_t rowOffset, uint32_t columnOffset);

/// Fills the two one-plane images from a small raw's data, where the second is packed after the first, both as
/// UnpackPacked12 reads them with `rowPadding` bytes after each row. The first may end before its last row's padding,
/// but the second starts after it: data that end before it raise kErrorEndOfFile, as data that end inside either do.
void UnpackNikonSmallRaw(dng_host& host, std::span<const uint8_t> bytes, dng_image& first, dng_image& second,
                         uint32_t rowPadding);

/// Fills the three-plane 16-bit image from the two one-plane images of its bounds: the rows of each parity of the
/// first make the top quarters, those of the second the bottom ones.
void ConvertNikonSmallRaw(dng_host& host, const dng_image& first, const dng_image& second, dng_image& rgb);
