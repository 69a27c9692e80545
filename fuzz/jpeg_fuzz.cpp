#include <iterator>

#include "foundation/streams/stream.h"
#include "jpeg/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The engine's readers set their own limit before they decode. Under the sanitisers a photo of 4 megapixels takes
  // seconds, so a mutated one stops at its header and the fuzzer stays with the small ones.
  constexpr uint32_t kMostPixels = 1 << 20;
  try {
    dng_stream stream(data, size);
    ZQJPEG::Decoder decoder(stream, 1 + size % 2,
                            size % 5 ? ZQJPEG::Decoder::Scale::kFull : ZQJPEG::Decoder::Scale::kEighth);
    const ZQJPEGHeader header = decoder.ReadHeader();
    if (uint32_t{header.width} * header.height > (size % 5 ? kMostPixels : kMostPixels / 64)) return 0;
    constexpr int32_t kSpaces[] = {eZQJPEGColorSpaceDefault, eZQJPEGColorSpaceRGB,   eZQJPEGColorSpaceGrey,
                                   eZQJPEGColorSpaceCMYK,    eZQJPEGColorSpaceCopy3, eZQJPEGColorSpaceFillRGB,
                                   eZQJPEGColorSpaceNative};
    // In bands, as a TIFF's tiles are read, or in rows handed over by several threads, as a JPEG file is.
    const int32_t space = kSpaces[size % std::size(kSpaces)];
    if (size % 3 == 0) {
      decoder.ReadTiledContent(space, [](const dng_pixel_buffer&) {});
    } else {
      decoder.ReadContentInParallel(space, nullptr, [](const dng_pixel_buffer&) {});
    }
  } catch (const dng_exception&) {
  }
  return 0;
}
