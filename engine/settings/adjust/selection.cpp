/*
 * Keeps one flag for each group of settings and copies the chosen groups from one set of
 * adjustments to another. Settings are chosen by their own group, switches by the groups they
 * govern, and the larger parts by the group named beside them in CopySelected. Unlike MergeFrom,
 * copying does not ask whether the source specifies a value, so unset ones overwrite too.
 */
#include "settings/adjust/selection.h"

#include <algorithm>

#include "settings/adjust/adjust_params.h"

using enum SettingGroup;

zv_params_selection::zv_params_selection(std::initializer_list<SettingGroup> groups) {
  for (const SettingGroup group : groups) fGroups[group] = true;
}

void zv_params_selection::SetAll(bool monochrome) {
  // Filling first means that a newly added group is selected for both kinds of picture unless it
  // joins the list below.
  fGroups.fill(true);
  for (const SettingGroup group :
       {kWhiteBalance, kVibrance, kSaturation, kColorNoise, kFringes, kCalibration, kGrayMixer, kHSL}) {
    fGroups[group] = !monochrome;
  }
}

bool zv_params_selection::AnyOf(std::initializer_list<SettingGroup> groups) const {
  return std::ranges::any_of(groups, [this](SettingGroup group) { return fGroups[group]; });
}

// A switch may govern several groups, and one of them is enough to bring it along. Selecting
// kGrain alone, for example, also copies kEnableEffects, which then affects the destination's
// vignette as well.
bool zv_params_selection::IsSwitchSelected(Switch id) const {
  switch (id) {
    case Switch::kConvertToGrayscale: return fGroups[kTreatment];
    case Switch::kAutoGrayscaleMix:
    case Switch::kEnableGrayscaleMix: return fGroups[kGrayMixer];
    case Switch::kAutoTone:
      return AnyOf({kExposure, kHighlightRecovery, kFillLight, kShadows, kBrightness, kContrast, kExposure2012,
                    kContrast2012, kHighlights2012, kShadows2012, kWhites2012, kBlacks2012});
    case Switch::kOverrideLookVignette: return fGroups[kPostCropVignette];
    case Switch::kEnableToneCurve: return AnyOf({kParametricCurve, kPointCurve});
    case Switch::kEnableSplitToning: return fGroups[kSplitToning];
    case Switch::kEnableColorAdjustments: return fGroups[kHSL];
    case Switch::kEnableDetail: return AnyOf({kSharpening, kLuminanceNoise, kColorNoise});
    case Switch::kEnableLensCorrections: return AnyOf({kFringes, kLensVignette, kLensProfile});
    case Switch::kEnableTransform: return fGroups[kPerspective];
    case Switch::kEnableEffects: return AnyOf({kGrain, kPostCropVignette});
    case Switch::kEnableCalibration: return fGroups[kCalibration];
    case Switch::kEnableRetouch: return fGroups[kRetouch];
    case Switch::kEnableRedEye: return fGroups[kRedEye];
    case Switch::kEnableFrames: return fGroups[kFrames];
    case Switch::kEnablePaintBasedCorrections:
    case Switch::kEnableGradientBasedCorrections:
    case Switch::kEnableCircularGradientBasedCorrections: return fGroups[kLocalCorrections];
  }
  // A value without a case above counts as selected.
  return true;
}

void zv_params_selection::CopySelected(const zv_adjust_params& source, zv_adjust_params& destination) const {
  const auto copy = [&](SettingGroup group, auto... members) {
    // The fold assigns the members in the order given, and nothing happens when the group is not
    // selected.
    if (fGroups[group]) ((destination.*members = source.*members), ...);
  };
  using Adjust = zv_adjust_params;

  for (const Setting id : kAllSettings) {
    if (!IsSettingSelected(id)) continue;
    destination[id] = source[id];
    // Automatic flags travel only for the settings in kLegacyAutoSettings; for others the
    // destination keeps its own.
    if (kLegacyAutoSettings.Contains(id)) destination.fAutomatic[id] = source.fAutomatic[id];
  }
  for (const Switch id : kAllSwitches) {
    if (IsSwitchSelected(id)) destination[id] = source[id];
  }

  // The version comes first, because it decides which curve receives the source's.
  copy(kProcessVersion, &Adjust::fProcessVersion);
  if (fGroups[kPointCurve]) {
    // Each side picks its curve by its own version, so the point curve can move between the two
    // fields when kProcessVersion is not selected.
    destination.ActiveToneCurve() = source.ActiveToneCurve();
    // With no version yet, both curves are made equal, so the one that a later version picks holds
    // the same points.
    if (destination.fProcessVersion == zv_process_version::kUnset) destination.fToneCurve2012 = destination.fToneCurve;
  }

  copy(kWhiteBalance, &Adjust::fWhiteBalanceMode, &Adjust::fCustomWhite, &Adjust::fResolvedWhite);
  copy(kTreatment, &Adjust::fCameraProfile);
  copy(kRedEye, &Adjust::fRedEye);
  copy(kFrames, &Adjust::fFrames);
  copy(kRetouch, &Adjust::fRetouch);
  copy(kLocalCorrections, &Adjust::fLocalCorrections);
  copy(kLensProfile, &Adjust::fLensProfile);
  copy(kPerspective, &Adjust::fTruline, &Adjust::fTrulineSegments);
}
