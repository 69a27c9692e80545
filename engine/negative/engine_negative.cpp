/*
 * Answers what a picture is: its identity, metadata, reduced levels, original size, profiles and
 * flare. Apart from the identity, which is redrawn with the raw data, these are queries on state
 * that is set elsewhere. The level queries rest on LevelImage, where null means that there is no
 * such level. The profile queries return identifiers and fall back step by step, and the flare
 * queries all start from FlareForLog.
 */
#include "negative/engine_negative.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/picture_limits.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"

namespace {

// The flare is what the logarithm sees for black, so a lower bound above zero keeps that logarithm
// finite.
constexpr double kSmallestFlare = 0x1p-120;
constexpr double kLargestFlare = 0x1p-12;
constexpr double kLargestFineFlare = 0x1p-16;

dng_fingerprint RandomFingerprint() {
  std::random_device source;
  dng_md5_printer printer;
  printer.ProcessValues(source(), source(), source(), source());
  return printer.Result();
}

double Exposed(double flare, double stops, double limit) {
  return Clamp(flare * std::exp2(-stops), kSmallestFlare, limit);
}

void RequireSide(double side, double minimum, const char* text) {
  // NaN fails both comparisons, and so is refused too.
  Require(side >= minimum && side <= kMaxPictureSide, text);
}

}  // namespace

zv_negative::zv_negative(dng_host& host) : dng_negative(host), fUniqueID(RandomFingerprint()) {}

void zv_negative::RecomputeRawDataUniqueID(dng_host& host) {
  // Renewed first, so that the old identity is gone even if the base's work throws.
  RenewUniqueID();
  dng_negative::RecomputeRawDataUniqueID(host);
}

void zv_negative::RenewUniqueID() { fUniqueID = RandomFingerprint(); }

std::unique_ptr<zv_negative> zv_negative::Make(dng_host& host) {
  // The constructor is protected, which rules out std::make_unique. The pointer owns the negative
  // before Initialize runs, and so frees it if that throws.
  std::unique_ptr<zv_negative> negative(new zv_negative(host));
  negative->Initialize();
  return negative;
}

bool zv_negative::IsRawOrHEIF() const {
  return fSource == SourceKind::kCameraRaw || fSource == SourceKind::kDNG || fSource == SourceKind::kHEIF;
}

uint32_t zv_negative::ImageKindFlags() const {
  return (IsMonochrome() ? kImageKindMonochrome : 0u) | (IsOutputReferred() ? kImageKindRendered : 0u);
}

const dng_exif& zv_negative::ExifRecord() const {
  Require(GetExif() != nullptr, "EXIF object is NULL.");
  return *GetExif();
}

dng_exif& zv_negative::ExifRecord() { return const_cast<dng_exif&>(std::as_const(*this).ExifRecord()); }

const dng_string& zv_negative::CameraMake() const { return ExifRecord().fMake; }
const dng_string& zv_negative::CameraModel() const { return ExifRecord().fModel; }
const dng_string& zv_negative::CameraSerialNumber() const { return ExifRecord().fCameraSerialNumber; }
const dng_string& zv_negative::ExifLensID() const { return ExifRecord().fLensID; }
uint32_t zv_negative::ISOSpeedRating() const { return GetExif() ? GetExif()->fISOSpeedRatings[0] : 0; }
dng_urational zv_negative::ExposureTime() const { return ExifRecord().fExposureTime; }
dng_urational zv_negative::FocalLength() const { return ExifRecord().fFocalLength; }
dng_urational zv_negative::FocusDistance() const { return ExifRecord().FocusDistance(); }

dng_orientation zv_negative::ComputeOrientation(const dng_metadata& metadata) const {
  return fSensorOrientation + metadata.BaseOrientation();
}

const dng_image* zv_negative::LevelImage(uint32_t level) const {
  if (level == 0) return FullImage();
  // A level out of range gives null like a missing one, so LevelCountAtLeast can probe beyond the
  // last level and stop there.
  return level < kLevelCount ? fLevelImages[level].get() : nullptr;
}

const dng_image* zv_negative::LevelTransparencyMask(uint32_t level) const {
  if (level == 0) return TransparencyMask();
  return level < kLevelCount ? fLevelMasks[level].get() : nullptr;
}

dng_rect zv_negative::GetLevelBounds(uint32_t level) const {
  Require(HasLevel(level), "The picture has no such level");
  return LevelImage(level)->Bounds();
}

double zv_negative::LevelToOriginalScale(uint32_t level) const {
  const double present = static_cast<double>(DefaultCropArea().PixelCount());
  const double original = static_cast<double>(dng_rect(OriginalFinalSize()).PixelCount());
  // The root turns a ratio of areas into one of sides, and each level halves it. A crop of 3000 by
  // 2000 from an original of 6000 by 4000 gives 1/2, and 1/8 at level 2.
  return std::ldexp(std::min(std::sqrt(present / original), 1.0), -static_cast<int>(level));
}

uint32_t zv_negative::LevelCountAtLeast(uint32_t size) const {
  uint32_t count = 0;
  // With levels of 3000, 1500 and 750 pixels, a size of 1000 stops at the third and returns 2.
  for (; HasLevel(count + 1); ++count) {
    const dng_rect bounds = GetLevelBounds(count + 1);
    if (std::max(bounds.H(), bounds.W()) < size) break;
  }
  return count;
}

dng_point zv_negative::OriginalFinalSize() const {
  // The recorded crop counts only as a pair; if either side is missing, all four values come from
  // the present picture.
  const bool isKnown = fOriginalDefaultCropSizeH.IsValid() && fOriginalDefaultCropSizeV.IsValid();
  const double cropH = (isKnown ? fOriginalDefaultCropSizeH : fDefaultCropSizeH).As_real64();
  const double cropV = (isKnown ? fOriginalDefaultCropSizeV : fDefaultCropSizeV).As_real64();
  const double finalH = isKnown ? static_cast<double>(fOriginalDefaultFinalSize.h) : DefaultFinalWidth();
  const double finalV = isKnown ? static_cast<double>(fOriginalDefaultFinalSize.v) : DefaultFinalHeight();
  // Checked before the rounding below, which therefore meets neither NaN nor huge values.
  RequireSide(cropH, 0, "Fuzz: Bad originalSizeH");
  RequireSide(cropV, 0, "Fuzz: Bad originalSizeV");
  RequireSide(finalH, 1, "Fuzz: Bad originalDefaultFinalSize.h");
  RequireSide(finalV, 1, "Fuzz: Bad originalDefaultFinalSize.v");

  // The demosaic doubles a side until the pixels are nearly square.
  dng_point size(std::max(RoundTo<int32_t>(cropV), 1), std::max(RoundTo<int32_t>(cropH), 1));
  // A pixel's width over its height, computed afresh after each doubling. A crop of 4000 by 1000
  // shown at 4000 by 2000 gives 0.5; doubling the rows to 2000 makes it 1.
  const auto pixelAspect = [&] { return (finalH / size.h) / (finalV / size.v); };
  while (pixelAspect() < kNarrowestPixel) size.v = SafeAdd<int32_t>(size.v, size.v);
  while (pixelAspect() > kWidestPixel) size.h = SafeAdd<int32_t>(size.h, size.h);
  return size;
}

dng_camera_profile_id zv_negative::ProfileByBaseName(const dng_string& baseName) const {
  const dng_camera_profile* newest = nullptr;
  int32_t newestVersion = INT32_MIN;
  for (const auto& profile : fCameraProfiles) {
    const CameraProfileName name = SplitCameraProfileName(profile->Name());
    // Among equal versions the first in the list wins.
    if (name.fBase.Matches(baseName) && name.fVersion > newestVersion) {
      newest = profile.get();
      newestVersion = name.fVersion;
    }
  }
  return newest ? newest->ProfileID() : dng_camera_profile_id();
}

dng_camera_profile_id zv_negative::StandardProfileID() const {
  const dng_camera_profile_id standard = ProfileByBaseName(dng_string(kStandardProfileName));
  return standard.IsValid() ? standard : DefaultProfileID();
}

dng_camera_profile_id zv_negative::DefaultProfileID() const {
  // Past this test there is at least one profile, which the last resort, index 0, relies on.
  if (!IsColor() || fCameraProfiles.empty()) return {};
  if (const dng_camera_profile* asShot = ProfileByID({fAsShotProfileName, {}}, /*useDefault=*/false)) {
    return asShot->ProfileID();
  }
  const dng_camera_profile_id standard = ProfileByBaseName(dng_string(kStandardProfileName));
  return standard.IsValid() ? standard : ProfileByIndex(0).ProfileID();
}

bool zv_negative::IsMonochromeProfileSelected(const dng_camera_profile_id& id) const {
  // Without the leading colons the name would find this member, which takes one argument.
  return ::IsMonochromeProfileSelected(*this, id);
}

double zv_negative::FlareForLog() const {
  // A flare of 0, its initial value, gives the largest one, as does any output-referred picture.
  return IsSceneReferred() && fFlare > 0 ? Clamp(fFlare, kSmallestFlare, kLargestFlare) : kLargestFlare;
}

// Each stop halves the flare: 2^-14 becomes 2^-16 after two. Negative stops raise it, up to the
// limit.
double zv_negative::ExposedFlareForLog(double stops) const { return Exposed(FlareForLog(), stops, kLargestFlare); }

double zv_negative::ExposedFineFlareForLog(double stops) const {
  // A flare of 2^-12 gives 2^-19 here. Three stops of less exposure bring that to the limit of
  // 2^-16, where it stays.
  return Exposed(Clamp(FlareForLog() / 128, kSmallestFlare, kLargestFineFlare), stops, kLargestFineFlare);
}
