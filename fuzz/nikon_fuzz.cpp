// The Nikon reader and its decoders. The first byte chooses: a whole file, with the body and the maker note's values
// taken from the header that follows (the reader is tested here, not the maker-note parser), or the decoders alone,
// with their parameters in the header. Either way a bit of the header has the codes cut into pieces small enough for
// the little inputs that fuzzing makes, and decoded on several threads.

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/nikon/compressed.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/nikon/reader.h"
#include "raw/nikon/small_raw.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint32_t kLargestSide = 256;

void ChoosePieces(zv_host& host, uint8_t choice) {
  if ((choice & 8) == 0) return;
  host.SetThreadCount(4);
  host.SetMinCodePieceBytes(uint64_t{64} << (choice >> 4 & 3));
}

void DecodeCompressed(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + header[0] % kLargestSide;
  const uint32_t height = 1 + header[1] % kLargestSide;
  dng_stream stream(data);
  stream.SetBigEndian(header[6] % 2 == 0);
  const NikonCodedData coded{.fPredictors = ReadNikonPredictors(stream, 0),
                             .fTableIndex = header[2] % 7u,
                             .fSplitRow = header[3] % 4 == 0 ? 0u : header[3] % height,
                             .fBits = header[4] % 2 == 0 ? 12u : 14u + header[4] % 5 / 4,
                             .fLastCropRow = static_cast<int32_t>(header[5] % height)};
  ChoosePieces(host, header[7]);
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  const BlockBytes codes(host, stream, 8, NikonMostCodedBytes(*image));
  ReadNikonCompressed(host, codes.Bytes(), coded, *image);
  (void)fuzz::Sum(*image);

  // The same samples as the two halves of a small raw.
  auto rgb = host.Make_dng_image(image->Bounds(), 3, PixelType::kUint16);
  ConvertNikonSmallRaw(host, *image, *image, *rgb);
  (void)fuzz::Sum(*rgb);

  EvenOddImage field(*rgb, header[7] % 2 == 0);
  field.Put(dng_pixel_buffer(field.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                             std::vector<uint16_t>(size_t{field.Width()} * field.Height()).data()));
}

void InterpolateCurve(std::span<const uint8_t> data) {
  if (data.size() < 2 * kNikonCurvePoints) return;
  std::array<uint16_t, kNikonCurvePoints> points{};
  for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
  const std::vector<uint16_t> table = InterpolateNikonCurve(points, 12 + data[0] % 5);
  if (table.size() < 2) __builtin_trap();
}

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

/// The header: body, curve block offset (24 bits) and size, note byte order, old curve block, compression kind,
/// Active D-Lighting, capture rotation and previews, six resample-crop values, four black levels, gains; then the file.
constexpr size_t kFileHeaderSize = 33;

/// The body's byte that keeps the camera that the file names, as a camera's own file is read; any other value is a
/// place in the table. The byte chooses nothing else.
constexpr uint8_t kNamedCamera = 0xFF;

uint64_t CurveBlockSize(uint8_t choice) {
  constexpr uint64_t kSizes[] = {0, 46, 624};
  return choice % 4 < 3 ? kSizes[choice % 4] : choice;
}

void ReadFile(zv_host& host, const uint8_t* header, std::span<const uint8_t> file) {
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  auto& nikon = shared.fNikon;
  const std::span<const zv_nikon_body> bodies = NikonBodies();
  if (header[0] != kNamedCamera) shared.fCameraCode = bodies[header[0] % bodies.size()].fCode;
  nikon.fLinearization = {uint64_t{header[1]} << 16 | Word(header + 2), CurveBlockSize(header[4])};
  nikon.fNoteBigEndian = header[5] % 2 == 0;
  nikon.fLensDataOffset = header[6] % 4 == 1 ? Word(header + 7) : 0;
  nikon.fCompression = header[9] % 4;
  nikon.fActiveDLighting = header[10] % 8;
  ChoosePieces(host, header[10]);
  nikon.fCaptureRotation = 90 * (header[11] % 4);
  host.fReadPreviews = (header[11] & 4) != 0;
  for (size_t i = 0; i < nikon.fResampleCrop.size(); ++i) nikon.fResampleCrop[i] = Word(header + 12 + 2 * i);
  for (size_t i = 0; i < nikon.fBlackLevels.size(); ++i) nikon.fBlackLevels[i] = Word(header + 24 + 2 * i);
  nikon.fWhiteBalanceGains = {header[32] / 100.0, header[32] / 50.0};
  const auto negative = ReadNikon(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kFileHeaderSize) return 0;
  zv_host host;
  const bool wholeFile = data[0] % 2 == 0;
  ++data;
  --size;
  try {
    if (wholeFile) {
      ReadFile(host, data, {data + kFileHeaderSize, size - kFileHeaderSize});
    } else {
      DecodeCompressed(host, data, {data + kHeaderSize, size - kHeaderSize});
    }
  } catch (const dng_exception&) {
  }
  if (!wholeFile) InterpolateCurve({data + kHeaderSize, size - kHeaderSize});
  return 0;
}
