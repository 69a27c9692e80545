#pragma once

#include <cstdint>
#include <span>

class dng_host;
class dng_stream;
class zv_negative;

namespace ZQJPEG {
class Decoder;
}

/// Makes the decoder's picture the negative's full image. `streamLength` bounds what the header may claim.
void ReadJPEGPixels(dng_host& host, ZQJPEG::Decoder& decoder, uint64_t streamLength, std::span<const uint8_t> profile,
                    zv_negative& negative);
