// The Panasonic reader and its decoders. The first byte chooses: a whole file, whose camera code, raw format and
// depth the header that follows may replace, or one of the decoders alone, with the image's size in the header.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/file_info.h"
#include "raw/panasonic/decoders.h"
#include "raw/panasonic/reader.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kLargestSide = 512;

void Decode(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + (header[0] | (header[1] & 1) << 8) % kLargestSide;
  const uint32_t height = 1 + header[2] % 64;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  switch (header[3] % 4) {
    case 0: DecodePanasonicClassic(host, data, *image); break;
    case 1: DecodePanasonicBlocks(host, data, *image); break;
    case 2: DecodePanasonicPacked12(host, data, *image); break;
    default: DecodePanasonicPacked14(host, data, *image); break;
  }
  (void)fuzz::Sum(*image);
}

void ReadFile(zv_host& host, const uint8_t* header, std::span<const uint8_t> file) {
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (header[0] % 2 == 1) {
    const auto bodies = PanasonicBodies();
    shared.fCameraCode = bodies[header[1] % bodies.size()].fCode;
    shared.fPanasonic.fRawFormat = 2 + header[2] % 5;
    shared.fPanasonic.fBitsPerSample = header[3] % 2 == 0 ? 12 : 14;
  }
  host.fReadPreviews = header[0] % 8 == 2;
  const auto negative = ReadPanasonic(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
