/*
 * Fills, empties and queries the record of a picture's adjustments. An absent number is
 * `kUnsetValue` and an absent switch `kUnspecified`, which are not the same as neutral and off.
 * The automatic methods make values absent so that they get computed, and `fAutomatic` marks the
 * ones that `ClearAutoValues` drops again. `SetAutoTone` and `ActiveToneCurve` go by
 * `fProcessVersion`, so the version has to be right before they are called.
 */
#include "settings/adjust/adjust_params.h"

#include <algorithm>

#include "settings/effects/grain_params.h"

using enum Setting;

// The seed is drawn in every mode, even for an unset record, because `SetInvalid` clears the
// version but not the seed.
zv_adjust_params::zv_adjust_params(DefaultsMode mode)
    : fProcessVersion(CurrentProcessVersion()), fGrainSeed(NextGrainSeed()) {
  if (mode == DefaultsMode::kUnset) {
    SetInvalid();
    return;
  }
  for (const Setting id : kAllSettings) fValues[id] = SettingDefault(id, mode);
  // No switch is left unspecified here: mode switches start off and the others on.
  for (const Switch id : kAllSwitches) SetSwitch(id, !IsModeSwitch(id));
  if (mode == DefaultsMode::kRaw) fToneCurve.SetDefault();
}

zv_adjust_params::zv_adjust_params(const zv_adjust_params&) = default;
zv_adjust_params::zv_adjust_params(zv_adjust_params&&) noexcept = default;
zv_adjust_params& zv_adjust_params::operator=(const zv_adjust_params&) = default;
zv_adjust_params& zv_adjust_params::operator=(zv_adjust_params&&) noexcept = default;
zv_adjust_params::~zv_adjust_params() = default;

void zv_adjust_params::SetInvalid() {
  fProcessVersion = zv_process_version::kUnset;
  fValues.fill(kUnsetValue);
  fAutomatic.fill(false);
  fSwitches.fill(SwitchState::kUnspecified);
  ClearWhiteBalance();
  fToneCurve.Clear();
  fToneCurve2012.Clear();

  fCameraProfile = fMissingCameraProfile = {};
  fLookTable.SetInvalid();
  fRGBTable.SetInvalid();

  fRedEye.Clear();
  fOpenEye.Clear();
  fRetouch.Clear();
  fLocalCorrections.Clear();
  fLocalCorrections.ResetFlags();
  fRangeMaskMapInfo = {};

  fLensProfile.Reset();
  fTruline.ClearTransforms();
  fTrulineSegments.clear();

  fFrames.Reset();
  fFrames.SetInvalid();
  fBlendLooks.Reset();
  fFullBlur = {};

  fAutoToneDigestPV2 = fAutoToneDigest = fAutoToneDigestNoSat = fToggleStyleDigest = {};
  fToggleStyleAmount = 0;
}

// Acts only on switches that are explicitly off. An unspecified one leaves the values of its group
// as they are.
void zv_adjust_params::ResolveSwitches() {
  using enum Switch;
  const auto isOff = [this](Switch id) { return fSwitches[id] == SwitchState::kOff; };

  for (const Setting id : kAllSettings) {
    // A setting that no switch governs keeps its value. The others become neutral rather than
    // unset, so that they do not pass for values still to be computed.
    if (const auto governing = SettingSwitch(id); governing && isOff(*governing)) fValues[id] = SettingNeutralValue(id);
  }
  if (isOff(kEnableToneCurve)) fToneCurve = fToneCurve2012 = {};
  if (isOff(kEnableCalibration)) fCameraProfile = {};
  // Otherwise the record would go on asking for a computed mix although the group is off.
  if (isOff(kEnableGrayscaleMix)) SetSwitch(kAutoGrayscaleMix, false);
  if (isOff(kEnableRetouch)) fRetouch.Reset();
  if (isOff(kEnableRedEye)) fRedEye.Reset();
  if (isOff(kEnableFrames)) fFrames.Reset();
  if (isOff(kEnablePaintBasedCorrections)) fLocalCorrections.ClearList(CorrectionKind::kPaint);
  if (isOff(kEnableGradientBasedCorrections)) fLocalCorrections.ClearList(CorrectionKind::kGradient);
  if (isOff(kEnableCircularGradientBasedCorrections)) fLocalCorrections.ClearList(CorrectionKind::kCircularGradient);

  // This has to come last: the steps above read the switches, and would leave a group's values in
  // place if it were already on.
  for (const Switch id : kGroupSwitches) SetSwitch(id, true);
}

void zv_adjust_params::SetAutoTone() {
  SetSwitch(Switch::kAutoTone, true);
  for (const Setting id : kAllSettings) {
    // A picture that was made grey with the slider stays grey.
    if (id == kSaturation && fValues[id] == SettingMinimum(id)) continue;
    // Both tests have to pass, so a tone setting that does not belong to this process version
    // keeps its value.
    if (IsAutoToneSetting(id, fProcessVersion) && IsSettingForProcessVersion(fProcessVersion, id))
      fValues[id] = kUnsetValue;
  }
}

void zv_adjust_params::SetAutoGrayscaleMix() {
  SetSwitch(Switch::kAutoGrayscaleMix, true);
  for (const Setting id : kGrayMixerSettings) fValues[id] = kUnsetValue;
}

void zv_adjust_params::ClearAutoValues() {
  // These two modes depend on the picture, so their white has to be found again. A custom white
  // was chosen and holds for any picture.
  if (fWhiteBalanceMode == WhiteBalanceMode::kAsShot || fWhiteBalanceMode == WhiteBalanceMode::kAuto)
    fResolvedWhite = {};
  for (const Setting id : kAllSettings) {
    // Chosen values carry no mark and stay.
    if (fAutomatic[id]) fValues[id] = kUnsetValue;
  }
  fLensProfile.ResetAutoSelection();
  fTruline.ClearAutoTransforms();
}

void zv_adjust_params::ClearLocalEdits() {
  fRedEye.Reset();
  fRetouch.Reset();
  fLocalCorrections.Clear();
}

bool zv_adjust_params::NewGrainSeed(bool force) {
  // A seed of 0 stands for none, so without `force` an existing seed survives and the grain keeps
  // its pattern.
  if (fGrainSeed != 0 && !force) return false;
  fGrainSeed = NextGrainSeed();
  return true;
}

void zv_adjust_params::SetCustomWhiteBalance(const dng_xy_coord& white) {
  fWhiteBalanceMode = WhiteBalanceMode::kCustom;
  // A custom white needs no picture to resolve it, so both fields get it at once.
  fCustomWhite = fResolvedWhite = white;
}

void zv_adjust_params::SetCustomTempTint(zv_temp_tint increments) {
  SetCustomWhiteBalance(WhiteBalanceXYFromTempTint(increments, WhiteBalanceScale::kRelative));
}

void zv_adjust_params::ClearWhiteBalance() {
  fWhiteBalanceMode = WhiteBalanceMode::kUnspecified;
  fCustomWhite = fResolvedWhite = {};
}

std::optional<zv_temp_tint> zv_adjust_params::WhiteBalanceTempTint(const dng_xy_coord& base) const {
  // As shot is answered without a look at the white or at `base`, so it works before the white is
  // resolved.
  if (fWhiteBalanceMode == WhiteBalanceMode::kAsShot) return zv_temp_tint();
  const dng_xy_coord& white = fWhiteBalanceMode == WhiteBalanceMode::kCustom ? fCustomWhite : fResolvedWhite;
  // A mode without a name is unspecified. A white that is still zero is not valid, so an
  // unresolved mode ends here too, before the conversion.
  if (!WhiteBalanceModeName(fWhiteBalanceMode) || !white.IsValid()) return std::nullopt;
  return WhiteBalanceTempTintFromXY(white, WhiteBalanceScale::kRelative, base);
}

zv_tone_curve& zv_adjust_params::ActiveToneCurve() {
  return IsProcessVersion2012OrLater(fProcessVersion) ? fToneCurve2012 : fToneCurve;
}

const zv_tone_curve& zv_adjust_params::ActiveToneCurve() const {
  return IsProcessVersion2012OrLater(fProcessVersion) ? fToneCurve2012 : fToneCurve;
}

zv_parametric_values zv_adjust_params::ParametricValues() const {
  const auto value = [this](Setting id) -> double { return ValueOrNeutral(id); };
  // The values are matched by position, so their order has to follow that of
  // `zv_parametric_values`.
  return {value(kParametricShadows),       value(kParametricDarks),       value(kParametricLights),
          value(kParametricHighlights),    value(kParametricShadowSplit), value(kParametricMidtoneSplit),
          value(kParametricHighlightSplit)};
}

bool zv_adjust_params::HasVignetteFrame() const {
  const auto isVignette = [](const frameParam& frame) { return frame.frame_style == FrameStyle::kVignette; };
  // Frames that are not specified are never searched.
  return fFrames.IsSpecified() && std::ranges::any_of(fFrames.Frames(), isVignette);
}

bool zv_adjust_params::HasPostCropVignetteOfStyle(PostCropVignetteStyle style) const {
  return fValues[kPostCropVignetteAmount] != 0 && fValues[kPostCropVignetteStyle] == style;
}

bool zv_adjust_params::UsesPostCropHighlightContrast() const {
  // Highlight contrast needs a negative amount and one of the two priority styles. Amount -20 with
  // style 1 gives true; +20 with style 1, or -20 with the paint overlay, gives false.
  return fValues[kPostCropVignetteAmount] < 0 &&
         (HasPostCropVignetteOfStyle(kVignetteHighlightPriority) || HasPostCropVignetteOfStyle(kVignetteColorPriority));
}
