/*
 * Compares two sets of adjustments at two levels. IsEquivalent asks whether they amount to the
 * same edit and passes over settings that are inactive; operator== also demands equal raw values,
 * blur and blended looks, and runs IsEquivalent with its strictest options. The helpers in the
 * unnamed namespace serve these two.
 */
#include "settings/adjust/adjust_params.h"

namespace {

template <class... Members>
bool SameMembers(const zv_adjust_params& a, const zv_adjust_params& b, Members... members) {
  // An empty member list counts as equal.
  return (... && (a.*members == b.*members));
}

/// Off and unspecified count as the same.
bool SameSwitches(const zv_adjust_params& a, const zv_adjust_params& b) {
  for (const Switch id : kAllSwitches) {
    // The automatic mix matters only to a grayscale picture. Testing `a` alone is enough, because
    // the loop also compares kConvertToGrayscale and fails when `b` differs there.
    if (id == Switch::kAutoGrayscaleMix && !a.IsOn(Switch::kConvertToGrayscale)) continue;
    if (a.IsOn(id) != b.IsOn(id)) return false;
  }
  return true;
}

bool SameBlendLooks(const zv_adjust_params& a, const zv_adjust_params& b) {
  // Leftover fBlendLooks data does not count when neither side has looks to blend.
  return (!a.HasBlendLooks() && !b.HasBlendLooks()) || a.fBlendLooks == b.fBlendLooks;
}

}  // namespace

bool zv_adjust_params::SameWhiteBalance(const zv_adjust_params& other, bool compareResolved) const {
  return fWhiteBalanceMode == other.fWhiteBalanceMode &&
         (fWhiteBalanceMode != WhiteBalanceMode::kCustom || fCustomWhite == other.fCustomWhite) &&
         (!compareResolved || fResolvedWhite == other.fResolvedWhite);
}

bool zv_adjust_params::IsValueEquivalent(const zv_adjust_params& other, Setting id, bool compareAutomatic) const {
  const bool sameOrigin = !kLegacyAutoSettings.Contains(id) || fAutomatic[id] == other.fAutomatic[id];
  // Without compareAutomatic, a value flagged automatic may differ freely.
  const bool sameValue = fValues[id] == other.fValues[id] || (fAutomatic[id] && !compareAutomatic);
  return (sameOrigin && sameValue) || !IsSettingActive(id) || !other.IsSettingActive(id);
}

bool zv_adjust_params::IsEquivalent(const zv_adjust_params& other, zv_equivalence options) const {
  using Adjust = zv_adjust_params;
  for (const Setting id : kAllSettings) {
    if (!IsValueEquivalent(other, id, options.fStrict)) return false;
  }
  if (options.fWithMissing && !SameMembers(*this, other, &Adjust::fMissingCameraProfile, &Adjust::fTrulineSegments))
    return false;
  // The seed matters only when both sides have grain.
  if (HasGrain() && other.HasGrain() && fGrainSeed != other.fGrainSeed) return false;

  return SameWhiteBalance(other, options.fStrict) && SameSwitches(*this, other) &&
         SameMembers(*this, other, &Adjust::fProcessVersion, &Adjust::fToneCurve, &Adjust::fToneCurve2012,
                     &Adjust::fCameraProfile, &Adjust::fLookTable, &Adjust::fRGBTable, &Adjust::fRedEye,
                     &Adjust::fOpenEye, &Adjust::fRetouch, &Adjust::fLocalCorrections, &Adjust::fLensProfile,
                     &Adjust::fTruline, &Adjust::fFrames);
}

bool zv_adjust_params::operator==(const zv_adjust_params& other) const {
  // Comparing fValues whole also catches differences in inactive settings, which IsEquivalent lets
  // pass.
  return fValues == other.fValues && fFullBlur == other.fFullBlur && SameBlendLooks(*this, other) &&
         IsEquivalent(other, {.fStrict = true, .fWithMissing = true});
}
