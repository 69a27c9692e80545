#include "raw/mamiya/reader.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"
#include "render/operations/mapping.h"

namespace {

constexpr const char* kMIME = "image/x-mamiya-raw";
constexpr uint32_t kRawDirectory = 1;
constexpr uint32_t kMinSide = 16;
constexpr uint32_t kPictureDirectory = 2;
constexpr uint32_t kPictureWhite = 249;  ///< The level that the camera's own picture takes for white.
constexpr size_t kLevels16 = 65536;

/// The camera's own white balance is applied before the as-shot neutral, which is given relative to it.
void ApplyWhiteBalance(zv_negative& negative, zv_shared& shared, const MamiyaCalibration& calibration) {
  const auto [c, d] = shared.fMamiya.fWhiteBalance;
  if (c == 0 || d == 0) return;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (neutral.Count() >= 1) neutral[0] /= c;
  if (neutral.Count() >= 3) neutral[2] /= d;
  negative.SetCameraCalibration(dng_vector_3(calibration.fRed / c, 1, calibration.fBlue / d).AsDiagonal());
}

/// The camera's own picture, 8-bit RGB, where the host takes one of its size for a preview in place of the raw data.
const dng_ifd* PreviewPicture(const zv_host& host, const zv_info& info) {
  if (!host.ForPreview() || info.fIFD.size() <= kPictureDirectory) return nullptr;
  const dng_ifd& ifd = *info.fIFD[kPictureDirectory];
  if (ifd.fPhotometricInterpretation != kPhotometricRGB || ifd.fSamplesPerPixel != 3 || ifd.fBitsPerSample[0] != 8) {
    return nullptr;
  }
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kScaledByCropFactor);
  choice.Add(0, std::max(ifd.fImageWidth, ifd.fImageLength));
  return choice.Best() ? &ifd : nullptr;
}

/// The camera's picture as a rendered one. A rendered picture has no levels of its own, so its levels up to white are
/// spread over the whole range, and those above are white.
void ReadPicture(zv_host& host, dng_stream& stream, const dng_ifd& ifd, zv_negative& negative) {
  const dng_point size = CheckedRawSize(ifd, stream);
  auto image = host.Make_dng_image(dng_rect(size), 3, PixelType::kUint16);
  ReadImageWithin(host, stream, ifd, *image);
  std::vector<uint16_t> levels(kLevels16);
  for (uint32_t level = 0; level < kLevels16; ++level) {
    levels[level] = uint16_t(std::lround(std::min(level, kPictureWhite) * 65535.0 / kPictureWhite));
  }
  MapArea16(host, *image, image->Bounds(), std::span<const uint16_t, kLevels16>(levels), 0, 3);
  negative.SetNonRawImage(std::move(image));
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
  if (const dng_ifd* picture = PreviewPicture(host, info)) {
    ReadPicture(host, stream, *picture, *negative);
    return negative;
  }

  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, raw, *image);
  const auto& black = shared.fMamiya.fBlackLevels;
  negative->SetQuadBlacks(black[0], black[1], black[2], black[3]);
  negative->SetWhiteLevel(body->fWhite);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(body->fBayerPhase);
  return negative;
}
