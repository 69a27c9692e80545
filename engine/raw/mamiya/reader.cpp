#include "raw/mamiya/reader.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-mamiya-raw";
constexpr uint32_t kRawDirectory = 1;
constexpr uint32_t kMinSide = 16;

/// The camera's own white balance is applied before the as-shot neutral, which is given relative to it.
void ApplyWhiteBalance(zv_negative& negative, zv_shared& shared, const MamiyaCalibration& calibration) {
  const auto [c, d] = shared.fMamiya.fWhiteBalance;
  if (c == 0 || d == 0) return;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (neutral.Count() >= 1) neutral[0] /= c;
  if (neutral.Count() >= 3) neutral[2] /= d;
  negative.SetCameraCalibration(dng_vector_3(calibration.fRed / c, 1, calibration.fBlue / d).AsDiagonal());
}

}  // namespace

std::unique_ptr<zv_negative> ReadMamiya(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() <= kRawDirectory) return nullptr;
  const zv_mamiya_body* body = FindMamiyaBody(info.Shared().fCameraCode);
  if (!body) return nullptr;
  const dng_ifd& raw = *info.fIFD[kRawDirectory];
  if (raw.fPhotometricInterpretation != kPhotometricCFA || raw.fSamplesPerPixel != 1 || raw.fBitsPerSample[0] != 12) {
    return nullptr;
  }
  RequireFormat(raw.fImageWidth >= kMinSide && raw.fImageLength >= kMinSide, "The raw data are smaller than a frame");
  const dng_point size = CheckedRawSize(raw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, body->fCode);
  const uint32_t border = body->fBorder;
  negative->SetDefaultCropOrigin(border, border);
  negative->SetDefaultCropSize(size.h - 2 * border, size.v - 2 * border);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (!host.NeedsImage()) return negative;
  zv_shared& shared = static_cast<zv_shared&>(*info.fShared);
  ApplyWhiteBalance(*negative, shared, body->fCalibration);
  if (host.ReadRawCache(*negative)) return negative;

  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, raw, *image);
  const auto& black = shared.fMamiya.fBlackLevels;
  negative->SetQuadBlacks(black[0], black[1], black[2], black[3]);
  negative->SetWhiteLevel(body->fWhite);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(body->fBayerPhase);
  return negative;
}
