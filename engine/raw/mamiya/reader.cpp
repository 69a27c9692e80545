#include "raw/mamiya/reader.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-mamiya-raw";
constexpr uint32_t kRawDirectory = 1;
constexpr uint32_t kMinSide = 16;
constexpr uint32_t kBorder = 4;
constexpr uint32_t kWhite = 4000;

/// The camera's own white balance is applied before the as-shot neutral, which is given relative to it.
void ApplyWhiteBalance(zv_negative& negative, zv_shared& shared) {
  const auto [c, d] = shared.fMamiya.fWhiteBalance;
  if (c == 0 || d == 0) return;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (neutral.Count() >= 1) neutral[0] /= c;
  if (neutral.Count() >= 3) neutral[2] /= d;
  negative.SetCameraCalibration(dng_vector_3(1.13671875 / c, 1, 1.35546875 / d).AsDiagonal());
}

}  // namespace

std::unique_ptr<zv_negative> ReadMamiya(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() <= kRawDirectory) return nullptr;
  if (info.Shared().fCameraCode != camera::kMamiyaZD) return nullptr;
  const dng_ifd& raw = *info.fIFD[kRawDirectory];
  if (raw.fPhotometricInterpretation != kPhotometricCFA || raw.fSamplesPerPixel != 1 || raw.fBitsPerSample[0] != 12) {
    return nullptr;
  }
  RequireFormat(raw.fImageWidth >= kMinSide && raw.fImageLength >= kMinSide, "The raw data are smaller than a frame");
  const dng_point size = CheckedRawSize(raw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, camera::kMamiyaZD);
  negative->SetDefaultCropOrigin(kBorder, kBorder);
  negative->SetDefaultCropSize(size.h - 2 * kBorder, size.v - 2 * kBorder);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (!host.NeedsImage()) return negative;
  zv_shared& shared = static_cast<zv_shared&>(*info.fShared);
  ApplyWhiteBalance(*negative, shared);
  if (host.ReadRawCache(*negative)) return negative;

  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, raw, *image);
  const auto& black = shared.fMamiya.fBlackLevels;
  negative->SetQuadBlacks(black[0], black[1], black[2], black[3]);
  negative->SetWhiteLevel(kWhite);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(1);
  return negative;
}
