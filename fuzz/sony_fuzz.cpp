// The Sony readers and their decoders. The first byte chooses: a whole file, whose camera code and raw file type the
// header that follows may replace, with the private and enciphered directories read as the file gives them; or one
// of the decoders alone, with the image's size in the header.

#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_models.h"
#include "raw/file_info.h"
#include "raw/sony/decoders.h"
#include "raw/sony/reader.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kLargestSide = 512;

void Decode(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + (header[0] | (header[1] & 1) << 8) % kLargestSide;
  const uint32_t height = 1 + header[2] % 64;
  dng_stream stream(data);
  const uint32_t kind = header[3] % 4;
  // The column decoders take only the sizes of their cameras.
  const dng_rect bounds = kind == 3 ? dng_rect::OfSize(2600, 3880) : dng_rect::OfSize(height, width);
  auto image = host.Make_dng_image(bounds, 1, PixelType::kUint16);
  const SonyToneCurve curve = {uint16_t(header[0] << 5), uint16_t(header[1] << 6), 12000, 14000, 100, 200, 300, 400};
  switch (kind) {
    case 0: ReadSonyCompressed(host, data, *image, curve); break;
    case 1: ReadSonyPacked12(host, data, *image); break;
    case 2: {
      auto three = host.Make_dng_image(dng_rect::OfSize(height, width), 3, PixelType::kUint16);
      SonyARQRepacker repacker(*three);
      const auto samples = stream.GetBytes(std::min<uint64_t>(stream.Length(), 8ull * width * height));
      std::vector<uint16_t> pixels(size_t{4} * width * height);
      for (size_t i = 0; i < pixels.size() && 2 * i + 1 < samples.size(); ++i) {
        pixels[i] = static_cast<uint16_t>(samples[2 * i] | samples[2 * i + 1] << 8);
      }
      dng_pixel_buffer buffer(repacker.Bounds(), 0, 4, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                              pixels.data());
      repacker.Put(buffer);
      (void)fuzz::Sum(*three);
      return;
    }
    default: DecodeSonyColumns3880(host, data, *image); break;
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
    static const std::vector<uint32_t> codes = CodesOfMake("Sony");
    shared.fCameraCode = codes[header[1] % codes.size()];
    shared.fSony.fRawFileType = header[2] % 5;
    if (shared.fSony.fPrivateOffset == 0) shared.fSony.fPrivateOffset = 8;
    shared.fSony.fFileFormat = 3u << 24;
  }
  host.fReadPreviews = header[0] % 8 == 2;
  for (const auto reader : {ReadSonyVariant, ReadSony, ReadModelCodeTIFFRaw, ReadSonyBuiltModel}) {
    const auto negative = reader(host, stream, info);
    if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
    if (negative) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
