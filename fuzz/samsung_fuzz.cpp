// The Samsung reader and its decoders. The first byte chooses: a whole file, whose camera code and sensor rectangle
// the header that follows may replace, or one of the decoders alone, with the image's size in the header.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/file_info.h"
#include "raw/samsung/decoders.h"
#include "raw/samsung/reader.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kLargestSide = 512;

void Decode(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + (header[0] | (header[1] & 1) << 8) % kLargestSide;
  const uint32_t height = 1 + header[2] % 64;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  switch (header[3] % 4) {
    case 0: ReadSamsungPacked12(host, data, *image); break;
    case 1: DecodeSamsungNXF1(host, data, *image); break;
    case 2: {
      // Row offsets spread over the data, as the strip would give them.
      std::vector<uint32_t> offsets(height);
      for (uint32_t row = 0; row < height; ++row) offsets[row] = uint32_t(16 + row * (data.size() / (height + 1)));
      DecodeSamsungRowOffsets(host, data, offsets, *image);
      break;
    }
    default: DecodeSamsungMotion(host, data, *image); break;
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
    const auto bodies = SamsungBodies();
    shared.fCameraCode = bodies[header[1] % bodies.size()].fCode;
    shared.fSamsung.fSensorCrop = {.fTop = 0, .fLeft = 0, .fBottom = header[2], .fRight = header[3]};
  }
  host.fReadPreviews = header[0] % 8 == 2;
  const auto negative = ReadSamsung(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
