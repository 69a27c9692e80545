// Which settings take effect, given the others and the look on top of them.

#include "negative/profiles/profile_names.h"
#include "settings/looks/look_params.h"

namespace {

using enum Setting;

bool NeedsColor(Setting id) {
  return id == kSaturation || id == kVibrance || IsColorMixerSetting(id) || kDefringeSettings.Contains(id);
}

bool HasMonochromeProfile(const zv_adjust_params& adjust) {
  return IsMonochromeCameraProfileName(adjust.fCameraProfile.fName);
}

// An unspecified grayscale switch counts as colour here. Without a monochrome profile, either the
// colour settings or the grey mixer are active, never both; with one, neither group is.
bool IsActiveAlone(const zv_adjust_params& adjust, Setting id) {
  const bool grayscale = adjust.IsOn(Switch::kConvertToGrayscale);
  if (NeedsColor(id)) return !grayscale && !HasMonochromeProfile(adjust);
  if (IsGrayMixerSetting(id)) return grayscale && !HasMonochromeProfile(adjust);

  // The detail sliders of noise reduction need this version as well as a nonzero amount of their
  // own kind.
  const bool hasNoiseDetail = adjust.fProcessVersion >= zv_process_version::k2010;
  switch (id) {
    case kChromaticAberrationR:
    case kChromaticAberrationB:
    case kDefringe: return false;
    case kVignetteMidpoint: return adjust[kVignetteAmount] != 0;
    case kPostCropVignetteMidpoint:
    case kPostCropVignetteFeather:
    case kPostCropVignetteRoundness:
    case kPostCropVignetteStyle: return adjust[kPostCropVignetteAmount] != 0;
    case kPostCropVignetteHighlightContrast: return adjust.UsesPostCropHighlightContrast();
    case kGrainSize:
    case kGrainFrequency: return adjust.HasGrain();
    case kLuminanceNoiseReductionDetail:
    case kLuminanceNoiseReductionContrast: return hasNoiseDetail && adjust[kLuminanceSmoothing] != 0;
    case kColorNoiseReductionDetail:
    case kColorNoiseReductionSmoothness: return hasNoiseDetail && adjust[kColorNoiseReduction] != 0;
    default: return true;
  }
}

// Settles what the look decides by itself and leaves the rest to `IsActiveAlone`, which goes by
// the picture's own values.
bool IsActiveUnderLook(const zv_adjust_params& adjust, Setting id, const zv_look_params& look) {
  const zv_adjust_params& over = look.fAdjust;
  const SwitchState lookGrayscale = over[Switch::kConvertToGrayscale];

  if (NeedsColor(id)) {
    if (HasMonochromeProfile(adjust) || (id != kSaturation && over.fLookTable.MakesMonochrome())) return false;
    // A switch that the look specifies outranks the picture's own. With the picture set to grey
    // and the look to off, vibrance is active here, though alone it would not be.
    if (lookGrayscale != SwitchState::kUnspecified) return lookGrayscale == SwitchState::kOff;
  } else if (IsGrayMixerSetting(id)) {
    if (HasMonochromeProfile(adjust) || over.fLookTable.MakesMonochrome()) return false;
    // A mixer value that the look carries shuts out the picture's slider, unless the look is fully
    // grayscale.
    if (over.IsSet(id) && !look.IsFullGrayscale()) return false;
    if (lookGrayscale == SwitchState::kOn) return true;
  } else if (kPostCropVignetteSettings.Contains(id) && over.IsSet(kPostCropVignetteAmount)) {
    if (id == kPostCropVignetteStyle) return true;
    // The look has its own vignette amount, so the picture's sliders count only if they are to
    // override it. Even then, midpoint, feather and roundness still need a nonzero amount in the
    // picture.
    if (!adjust.IsOn(Switch::kOverrideLookVignette)) return false;
  }
  return IsActiveAlone(adjust, id);
}

}  // namespace

bool zv_adjust_params::IsSettingActive(Setting id, const zv_look_params* look) const {
  // The version is tested first, so no look can activate a setting that the version lacks. A look
  // that is given but not applied counts as none.
  if (!IsSettingForProcessVersion(fProcessVersion, id)) return false;
  return look && look->IsApplied() ? IsActiveUnderLook(*this, id, *look) : IsActiveAlone(*this, id);
}
