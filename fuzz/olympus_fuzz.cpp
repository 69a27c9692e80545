// The Olympus reader and its compressed decoder. The first byte chooses: a whole file, with the maker note's values
// taken from the header that follows (the reader is tested here, not the maker-note parser), or the decoder alone,
// with the image's size and the coding's parameters in the header.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/file_info.h"
#include "raw/olympus/compressed.h"
#include "raw/olympus/reader.h"

namespace {

constexpr size_t kHeaderSize = 24;

std::array<uint16_t, 14> Parameters(const uint8_t* bytes) {
  std::array<uint16_t, 14> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = bytes[i] % 20;
  return values;
}

void Decode(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + header[0] % 128;
  const uint32_t height = 1 + header[1] % 64;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  DecodeOlympusCompressed(host, data, OlympusCoding::From(Parameters(header + 2)), *image);
  (void)fuzz::Sum(*image);
}

void ReadFile(zv_host& host, const uint8_t* header, std::span<const uint8_t> file) {
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  auto& olympus = shared.fOlympus;
  const auto bodies = OlympusBodies();
  shared.fCameraCode = bodies[header[0] % bodies.size()].fCode;
  olympus.fValidBits = {uint16_t(8 + header[1] % 10), 0};
  olympus.fCropWidth = uint32_t{header[2]} << 4;
  olympus.fCropHeight = uint32_t{header[3]} << 4;
  olympus.fCropLeft = header[4];
  olympus.fCropTop = header[5];
  olympus.fPackingMode = header[6] % 4;
  olympus.fCodingParameters = Parameters(header + 7);
  olympus.fLensCorrectionKind = header[21] % 4;
  olympus.fDistortion = {header[22] % 3 - 1.0, 0, 0, 1};
  olympus.fImageArea = {0, 0, uint32_t{header[23]} << 4, uint32_t{header[23]} << 3};
  host.fReadPreviews = header[0] % 7 == 0;
  const auto negative = ReadOlympus(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
