/*
 * Implements the state rules of looks and presets: when two are equal, how they are emptied, and
 * how a preset's amount is worked into its values. A look keeps its amount until it is blended,
 * whereas `ApplyAmount` uses up a preset's and leaves 1 behind. Both treat an entry that is not
 * applied as having no content.
 */
#include "settings/looks/look_params.h"

#include "foundation/core/scalar.h"
#include "settings/digests/settings_digest.h"

bool zv_look_params::HasGrayMix() const {
  for (const Setting id : kGrayMixerSettings) {
    if (!fAdjust.IsSet(id)) return false;
  }
  return true;
}

bool zv_look_params::IsFullGrayscale() const {
  if (!IsApplied() || !fAdjust.IsOn(Switch::kConvertToGrayscale) || !HasGrayMix()) return false;
  for (const Setting id : kGrayMixerSettings) {
    // If the amount can vary, only a mix of zeros stays the same at every amount; without support
    // for an amount any complete mix will do.
    if (fMetadata.fSupportsAmount && fAdjust[id] != 0) return false;
  }
  return true;
}

void zv_look_params::Reset() {
  *this = {};
  // The default amount is 0, which counts as applied once there is a name; -1 does not.
  fAmount = kNoAmount;
}

void zv_look_params::TakeContent(const zv_look_params& other) {
  fMetadata = other.fMetadata;
  fAdjust = other.fAdjust;
  fStubbed = false;
}

dng_fingerprint zv_look_params::Fingerprint() const {
  if (!IsApplied()) return {};
  dng_md5_printer printer;
  AddAdjustParamsToDigest(printer, *this);
  return printer.Result();
}

bool zv_look_params::operator==(const zv_look_params& other) const {
  if (!IsApplied() || !other.IsApplied()) return IsApplied() == other.IsApplied();
  return fMetadata == other.fMetadata && fAmount == other.fAmount && fStubbed == other.fStubbed &&
         fAdjust.IsEquivalent(other.fAdjust, {.fWithMissing = true});
}

zv_preset_params::zv_preset_params() {
  fMetadata.fSupportsAmount = false;
  fLook.fAmount = kNoAmount;
}

void zv_preset_params::ApplyAmount(bool extendedExposure) {
  constexpr double kMaxLookAmount = 2;
  if (fAmount == 1) return;

  if (fLook.IsApplied() && fLook.fMetadata.fSupportsAmount) {
    // Rounded to hundredths: 0.5 of a look at 0.75 gives 0.38, and 1.5 of one at 1.6 is held at 2.
    fLook.fAmount = RoundTo<int32_t>(Clamp(fAmount * fLook.fAmount, 0, kMaxLookAmount) * 100) / 100.0;
  }
  for (const Setting id : kAllSettings) {
    if (!IsAmountScalable(id) || !fAdjust.IsSet(id)) continue;
    const auto [minimum, neutral, maximum] = SettingRange(id, extendedExposure);
    // Scales the distance from neutral, not the value itself. With a range of -100 to 100 around
    // 0, 80 at amount 1.5 becomes 120 and is clamped to 100.
    const double scaled = neutral + RoundTo<int32_t>((fAdjust[id] - neutral) * fAmount);
    fAdjust[id] = static_cast<int32_t>(Clamp(scaled, minimum, maximum));
  }
  for (zv_tone_curve* curve : {&fAdjust.fToneCurve, &fAdjust.fToneCurve2012}) {
    for (zv_tone_curve_channel& channel : curve->fChannels) channel.ApplyAmount(fAmount);
  }
  // A second call now returns at the first check, so nothing is scaled twice.
  fAmount = 1;
}

bool zv_preset_params::operator==(const zv_preset_params& other) const {
  if (!IsApplied() || !other.IsApplied()) return IsApplied() == other.IsApplied();
  return fMetadata == other.fMetadata && fAmount == other.fAmount && fAdjust == other.fAdjust && fLook == other.fLook &&
         fIncrementalWhiteBalance == other.fIncrementalWhiteBalance;
}
