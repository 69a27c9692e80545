// What readers do to a zv_negative.

#include <algorithm>
#include <utility>

#include "foundation/color/color_space.h"
#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/signatures.h"
#include "negative/tiff/info.h"

namespace {

/// The raw files of these phones state a baseline sharpness that leaves them softer than other cameras.
constexpr double kIPhoneBaselineSharpness = 1.5;

// The matrix runs from the profile connection space to ProPhoto, as a DNG colour matrix does from
// XYZ to the camera. The picture's channels are thus treated as those of a camera whose native
// space is ProPhoto.
std::unique_ptr<dng_camera_profile> MakeProPhotoProfile() {
  auto profile = std::make_unique<dng_camera_profile>();
  profile->SetName(kEmbeddedProfileName);
  profile->SetExactColorMatrix1(dng_space_ProPhoto::Get().MatrixFromPCS());
  return profile;
}

}  // namespace

void zv_negative::Parse(dng_host& host, dng_stream& stream, dng_info& info) {
  dng_negative::Parse(host, stream, info);
  fSource = SourceKind::kDNG;
  if (IsIPhone8Camera() || IsIPhone9Camera() || IsIPhone10Camera() || IsIPhone10PlusCamera()) {
    // The base class must have parsed first, since this starts from the value it left. The larger
    // one wins: 1.0 becomes 1.5, while 2.0 stays.
    SetBaselineSharpness(std::max(BaselineSharpness(), kIPhoneBaselineSharpness));
  }
}

// Moves the record out, so info.fExif is null afterwards. Without one the present record stays,
// because SynchronizeMetadata fails on a null EXIF.
void zv_negative::AdoptExif(dng_info& info) {
  if (info.fExif) fMetadata.ResetExif(std::move(info.fExif));
}

// Leaves stage 1 alone. Digests, render caches and the unique ID go with the images because they
// would otherwise still describe the old pixels.
void zv_negative::DropDerivedImages() {
  fStage2Image.reset();
  fStage3Image.reset();
  fUnflattenedStage3Image.reset();
  fRawImage.reset();
  fLevelImages = {};
  fLevelMasks = {};
  ClearRawImageDigests();
  ClearRenderCaches();
  RenewUniqueID();
}

void zv_negative::ReplaceStage1Image(std::unique_ptr<dng_image> image) {
  DropDerivedImages();
  SetStage1Image(std::move(image));
}

void zv_negative::SetRenderedPicture(dng_point size, uint32_t channels) {
  Require(channels == 1 || channels == 3);
  SetColorChannels(channels);
  SetColorimetricReference(kOutputReferred);
  fAutoWhiteMode = 1;  // A plain mean would take the colour of the subject for that of the light.
  SetBaselineExposure(0);
  SetDefaultCropOrigin(0, 0);
  SetDefaultCropSize(size.h, size.v);
  SetDefaultScale({1, 1}, {1, 1});
  SetBestQualityScale({1, 1});
  SetRawToFullScale(1, 1);
  // Has to follow the crop and scale, from which it fills the original sizes that are still unset.
  SetDefaultOriginalSizes();

  fAnalogBalance.Clear();
  fCameraNeutral.Clear();
  fCameraCalibration1 = fCameraCalibration2 = {};
  ClearProfiles();
  if (!IsColor()) return;
  // D50 is the white point of ProPhoto, so this agrees with the profile added next.
  SetCameraWhiteXY(D50_xy());
  AddProfile(MakeProPhotoProfile());
}

void zv_negative::SetNonRawImage(std::unique_ptr<dng_image> image, std::unique_ptr<dng_image> level1) {
  // Empties stage 1, so that RawImage falls through to stage 3. It must come before the new images
  // are stored, since it also resets fStage3Image and fLevelImages.
  ReplaceStage1Image(nullptr);
  ClearMosaicInfo();
  fLinearizationInfo.reset();
  // Reads the image before it is moved into fStage3Image below; the image must not be null.
  SetRenderedPicture(image->Size(), image->Planes());

  fFloatingPoint = image->GetPixelType() == PixelType::kFloat;
  fRawImageStage = RawImageStage::kPostOpcode3;
  fStage3Image = std::move(image);
  fLevelImages[1] = std::move(level1);
  fFacts.fAlreadyRendered = true;
  fFacts.fNoAutoLateralCA = true;
}

// Both matrices are checked before either is set, so a misfit leaves the old pair and its
// signature whole. With three channels, both must be 3 by 3.
void zv_negative::SetCameraCalibrationPair(const dng_matrix& first, const dng_matrix& second) {
  const auto fits = [this](const dng_matrix& m) { return m.Rows() == fColorChannels && m.Cols() == fColorChannels; };
  if (!fits(first) || !fits(second)) return;
  SetCameraCalibration1(first);
  SetCameraCalibration2(second);
  SetCameraCalibrationSignature(kCalibrationSignature);
}

void zv_negative::SetCenteredUserCrop(uint32_t width, uint32_t height, uint32_t fullWidth, uint32_t fullHeight) {
  // Also keeps the unsigned subtractions below from wrapping and the denominators from being zero.
  RequireFormat(width > 0 && width <= fullWidth && height > 0 && height <= fullHeight, "Crop outside the image");
  const uint32_t top = (fullHeight - height) / 2;
  const uint32_t left = (fullWidth - width) / 2;
  // The edges are fractions of the full size. A 4000 by 2250 crop of 4000 by 3000 has top 375/3000
  // and bottom 2625/3000. An odd remainder leaves the extra row below and the extra column at the
  // right.
  SetDefaultUserCrop({top, fullHeight}, {left, fullWidth}, {top + height, fullHeight}, {left + width, fullWidth});
}

void zv_negative::AddToDefaultCropOrigin(int32_t h, int32_t v) {
  // The sum is taken in 64 bits so that it cannot overflow. Origin 16 with offset -4 gives 12,
  // while -20 gives -4 and is refused. Both coordinates are worked out before the setter runs, so
  // a refusal changes neither.
  const auto moved = [](dng_urational origin, int32_t offset) {
    const int64_t position = int64_t{RoundTo<int32_t>(origin.As_real64())} + offset;
    RequireFormat(position >= 0, "Crop outside the image");
    return static_cast<uint32_t>(position);
  };
  SetDefaultCropOrigin(moved(fDefaultCropOriginH, h), moved(fDefaultCropOriginV, v));
}
