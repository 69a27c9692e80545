/*
 * Lays one set of adjustments over another. Each part of the source replaces the target's only
 * where the source really specifies it, and the test for that differs from part to part;
 * everything else in the target stays as it was.
 */
#include "settings/adjust/adjust_params.h"

namespace {

// True for a value that is unset because automatic tone, the automatic gray mix or its own flag
// has yet to supply it.
bool IsLeftToBeComputed(const zv_adjust_params& adjust, Setting id) {
  return !adjust.IsSet(id) &&
         (adjust.fAutomatic[id] || (adjust.IsOn(Switch::kAutoTone) && IsAutoToneSetting(id, adjust.fProcessVersion)) ||
          (adjust.IsOn(Switch::kAutoGrayscaleMix) && IsGrayMixerSetting(id)));
}

void MergeValues(zv_adjust_params& target, const zv_adjust_params& source) {
  for (const Setting id : kAllSettings) {
    // An unset value awaiting computation is copied too, so that the target's old number does not
    // stand in for it.
    if (!IsSettingInRange(id, source[id]) && !IsLeftToBeComputed(source, id)) continue;
    target[id] = source[id];
    target.fAutomatic[id] = source.fAutomatic[id];
  }
  for (const Switch id : kAllSwitches) {
    if (source[id] != SwitchState::kUnspecified) target[id] = source[id];
  }
}

void MergeWhiteBalance(zv_adjust_params& target, const zv_adjust_params& source) {
  // Relies on the order of the enumeration: modes after kCustom leave the target's white balance
  // alone.
  if (source.fWhiteBalanceMode > WhiteBalanceMode::kCustom) return;
  target.fWhiteBalanceMode = source.fWhiteBalanceMode;
  target.fResolvedWhite = source.fResolvedWhite;
  // Under other modes the target keeps its earlier custom white, which SameWhiteBalance then
  // ignores.
  if (source.fWhiteBalanceMode == WhiteBalanceMode::kCustom) target.fCustomWhite = source.fCustomWhite;
}

void MergeCurve(zv_tone_curve& target, const zv_tone_curve& source) {
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    // Channels merge singly, so a source with one valid channel keeps the target's others.
    if (source.fChannels[channel].IsValid()) target.fChannels[channel] = source.fChannels[channel];
  }
}

}  // namespace

void zv_adjust_params::MergeFrom(const zv_adjust_params& source) {
  if (source.fProcessVersion != zv_process_version::kUnset) fProcessVersion = source.fProcessVersion;
  MergeValues(*this, source);
  MergeWhiteBalance(*this, source);
  MergeCurve(fToneCurve, source.fToneCurve);
  MergeCurve(fToneCurve2012, source.fToneCurve2012);

  if (source.fCameraProfile.IsValid()) {
    fCameraProfile = source.fCameraProfile;
    // A valid profile supersedes the note of a missing one.
    fMissingCameraProfile = {};
  }
  if (source.fLookTable.IsValid()) fLookTable = source.fLookTable;
  if (source.fRGBTable.IsValid()) fRGBTable = source.fRGBTable;

  if (source.fRedEye.fSpecified) fRedEye = source.fRedEye;
  if (source.fOpenEye.AnyEnabled()) fOpenEye = source.fOpenEye;
  if (source.fRetouch.IsSpecified()) fRetouch = source.fRetouch;
  fLocalCorrections.MergeSpecified(source.fLocalCorrections);

  fLensProfile.AssignClamped(source.fLensProfile);
  fTruline.MergeFrom(source.fTruline);
  if (!source.fTrulineSegments.empty()) fTrulineSegments = source.fTrulineSegments;

  if (source.fFrames.IsSpecified()) fFrames = source.fFrames;
  // A zero radius means no blur was given, so merging cannot remove the target's blur.
  if (source.fFullBlur.fRadius != 0) fFullBlur = source.fFullBlur;
}
