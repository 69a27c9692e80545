// The settings that a negative starts with.

#include <cmath>

#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "settings/defaults/default_manager.h"
#include "settings/params.h"
#include "settings/styles/style.h"
#include "settings/xmp/settings_xmp.h"

namespace {

/// Small sensors are noisy even in daylight.
constexpr int32_t kPhoneSmoothing = 10;
// Reached at ISO 1600, four stops above 100: 10 * (1 + 4) = 50.
constexpr int32_t kMostPhoneSmoothing = 50;

DefaultsMode ModeOf(const zv_negative& negative) {
  return negative.IsSceneReferred() ? DefaultsMode::kRaw : DefaultsMode::kRendered;
}

// MakeDefaultParams calls this for scene-referred negatives only, before it merges the camera
// defaults.
void AddPhoneDefaults(const zv_negative& negative, zv_adjust_params& adjust) {
  const bool isApple = negative.IsIPhone8Camera() || negative.IsIPhone9Camera() || negative.IsIPhone10Camera() ||
                       negative.IsIPhone10PlusCamera();
  const bool isGoogle = negative.IsPixelCamera() || negative.IsPixelXLCamera() || negative.IsPixel2Camera() ||
                        negative.IsPixel2XLCamera();
  if (isApple || isGoogle) adjust[Setting::kLuminanceSmoothing] = kPhoneSmoothing;

  if (negative.IsSamsungGalaxyS7() || negative.IsSamsungGalaxyS8() || negative.IsSamsungGalaxyS9()) {
    // Raising the rating to at least 100 keeps the stops from going negative and avoids the
    // logarithm of 0. ISO 400 is two stops above, giving 10 * (1 + 2) = 30.
    const double stopsAbove100 = std::log2(std::max(negative.ISOSpeedRating(), 100u) / 100.0);
    adjust[Setting::kLuminanceSmoothing] =
        std::min(RoundTo<int32_t>(kPhoneSmoothing * (1 + stopsAbove100)), kMostPhoneSmoothing);
  }
}

/// The crop that was chosen in the camera, if any.
zv_crop_params DefaultCrop(const zv_negative& negative) {
  zv_crop_params crop;
  crop.fTop = negative.DefaultUserCropT().As_real64();
  crop.fLeft = negative.DefaultUserCropL().As_real64();
  crop.fBottom = negative.DefaultUserCropB().As_real64();
  crop.fRight = negative.DefaultUserCropR().As_real64();
  // A full-frame crop is cleared, and so is one that ConstrainToImage rejects; callers then get
  // the same cleared crop in both cases.
  if (crop.IsFullFrame() || !crop.ConstrainToImage(negative.DefaultCropAspectRatio())) crop.Clear();
  return crop;
}

}  // namespace

// Discards what adjust held. The order matters: the mode's defaults are the base, the phone and
// lens values are set on them, and the camera defaults are merged last.
void zv_negative::MakeDefaultParams(zv_adjust_params& adjust) const {
  adjust = zv_adjust_params(ModeOf(*this));
  adjust.fCameraProfile = DefaultProfileID();
  if (IsSceneReferred()) AddPhoneDefaults(*this, adjust);
  if (fFacts.fDefaultLensProfile && fModelName.StartsWith("Sony")) adjust[Setting::kLensProfileEnable] = 1;
  if (fCameraDefaults) adjust.MergeFrom(fCameraDefaults->fAdjust);
}

void zv_negative::MakeDefaultParams(zv_params& params) const {
  MakeDefaultParams(params.fAdjust);
  params.fLook = fCameraDefaults ? fCameraDefaults->fLook : zv_look_params();
  params.fPreset.Reset();
  params.fCrop = DefaultCrop(*this);
  // The default style is only for colour negatives without camera defaults. It is applied last, to
  // parameters that are already filled in.
  if (fCameraDefaults || !IsColor()) return;
  params.ApplyPreset(MakeDefaultStyleForNegative(*this, /*monochrome=*/false, /*useListDefault=*/true), this);
}

zv_params zv_negative::DefaultSettings() const {
  zv_params params(ModeOf(*this));
  ApplyCameraDefaults(params, *this, /*autoDefaults=*/true);
  // Set after the camera defaults, so the crop from the negative stands whatever they did to it.
  params.fCrop = DefaultCrop(*this);
  return params;
}

zv_params zv_negative::ReadSettingsFromXMP(const dng_xmp* xmp) const {
  // Null means the negative's own metadata.
  const dng_xmp& packet = xmp ? *xmp : GetXMP();
  zv_params params = DefaultSettings();
  // With nothing left to apply, the defaults are returned whole, including their crop.
  if (!XMPHasUnappliedSettings(packet, /*applyByDefault=*/IsRawOrHEIF())) return params;

  if (XMPHasDevelopSettings(packet)) {
    ReadAdjustParamsFromXMP(packet, params.fAdjust, {.fDefaults = ModeOf(*this)});
    // The default look is dropped first, so it cannot survive beside adjustments from a packet
    // that has no look.
    params.fLook = {};
    ReadLookFromXMP(packet, params.fLook);
    ReadPresetFromXMP(packet, params);
  }
  // Outside the test for develop settings, so a packet without them can still supply a crop.
  // Constraining and preparing come afterwards because they work on the values just read.
  ReadCropFromXMP(packet, params.fCrop);
  params.fCrop.ConstrainToImage(DefaultCropAspectRatio());
  params.PrepareForNegative(*this, /*upgrade=*/false);
  return params;
}
