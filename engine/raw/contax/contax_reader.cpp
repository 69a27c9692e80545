#include "raw/contax/contax_reader.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-contax-raw";
constexpr uint32_t kWidth = 3072;
constexpr uint32_t kHeight = 2048;
constexpr uint32_t kBits = 12;
constexpr uint64_t kDataOffset = 2048;
constexpr uint32_t kWhiteFloor = 3800;

}  // namespace

std::unique_ptr<zv_negative> ReadContax(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicContax) return nullptr;
  auto negative = MakeRawNegative(host, info, kMIME, camera::kContaxNDigital);
  negative->SetDefaultCropOrigin(30, 19);
  negative->SetDefaultCropSize(3008, 2008);
  if (!host.NeedsImage()) return negative;

  const zv_ifd frame = OneStripFrame(dng_point(kHeight, kWidth), kBits, kDataOffset);
  RequireRoom(stream, kDataOffset, frame.fTileByteCount[0]);
  auto image = MakeStage1Image(host, dng_point(kHeight, kWidth));
  ReadImageWithin(host, stream, frame, *image);
  const dng_rect active(1, 0, kHeight - 1, kWidth);
  SetWhiteLevelFromMaximum(host, *negative, *image, active, kWhiteFloor);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  negative->SetActiveArea(active);
  return negative;
}
