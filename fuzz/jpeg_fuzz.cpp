#include <iterator>

#include "foundation/streams/stream.h"
#include "jpeg/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kMostPixels = 4 << 20;  // The engine's readers set their own limit before they decode.
  try {
    dng_stream stream(data, size);
    ZQJPEG::Decoder decoder(stream, 1 + size % 2,
                            size % 5 ? ZQJPEG::Decoder::Scale::kFull : ZQJPEG::Decoder::Scale::kEighth);
    const ZQJPEGHeader header = decoder.ReadHeader();
    if (uint32_t{header.width} * header.height > (size % 5 ? kMostPixels : kMostPixels / 64)) return 0;
    constexpr int32_t kSpaces[] = {eZQJPEGColorSpaceDefault, eZQJPEGColorSpaceRGB,   eZQJPEGColorSpaceGrey,
                                   eZQJPEGColorSpaceCMYK,    eZQJPEGColorSpaceCopy3, eZQJPEGColorSpaceFillRGB,
                                   eZQJPEGColorSpaceNative};
    decoder.ReadTiledContent(kSpaces[size % std::size(kSpaces)], [](const dng_pixel_buffer&) {});
  } catch (const dng_exception&) {
  }
  return 0;
}
