// A look or a preset from a file may hold anything. These reduce it to what it can apply.

#include <algorithm>

#include "negative/profiles/profile_names.h"
#include "settings/looks/metadata_fields.h"
#include "settings/masks/blend_corrections.h"
#include "settings/styles/style.h"

using enum Setting;

namespace {

constexpr zv_setting_run kSplitToningSettings{kSplitToningShadowHue, kSplitToningBalance};

// An unset value reads as neutral, so a setting stored at its neutral value and one not stored at
// all both count as unchanged.
bool IsChanged(const zv_adjust_params& adjust, Setting id) {
  return adjust.ValueOrNeutral(id) != SettingNeutralValue(id);
}

bool HasEffect(const zv_tone_curve& curve) { return curve.IsValid() && !curve.IsNull(); }

/// Settings that only work together are all set, or none is.
void SetAllOrNone(zv_adjust_params& adjust, zv_setting_run settings, bool used) {
  // With a shadow saturation of 20 and no balance, the balance is filled in with its neutral
  // value; with both saturations neutral, a stored hue is unset again.
  for (const Setting id : settings) adjust[id] = used ? adjust.ValueOrNeutral(id) : kUnsetValue;
}

void KeepLookValues(zv_adjust_params& adjust) {
  const bool grayscale = adjust.IsOn(Switch::kConvertToGrayscale);
  adjust.fAutomatic.fill(false);
  for (const Setting id : kAllSettings) {
    const bool needsColor = id == kSaturation || id == kVibrance || IsColorMixerSetting(id);
    // Grayscale leaves saturation, vibrance and the colour mixer nothing to act on, so they are
    // unset along with the values that blending would skip.
    if (LookBlendKind(id) == LookBlend::kNever || (grayscale && needsColor)) adjust[id] = kUnsetValue;
  }
  // Saturation decides for the whole run: a hue or a balance without any saturation adds no colour
  // and goes.
  SetAllOrNone(adjust, kSplitToningSettings,
               IsChanged(adjust, kSplitToningShadowSaturation) || IsChanged(adjust, kSplitToningHighlightSaturation));
  SetAllOrNone(adjust, kPostCropVignetteSettings, IsChanged(adjust, kPostCropVignetteAmount));
}

void ClearPictureData(zv_adjust_params& adjust) {
  adjust.fMissingCameraProfile = {};
  adjust.fRedEye.Clear();
  adjust.fRetouch.Clear();
  adjust.fAutoToneDigestPV2 = adjust.fAutoToneDigest = adjust.fAutoToneDigestNoSat = adjust.fToggleStyleDigest = {};
  adjust.fToggleStyleAmount = 0;
}

void ClearTruline(zv_adjust_params& adjust) {
  adjust.fTruline.ClearTransforms();
  adjust.fTrulineSegments.clear();
}

bool LookFollowsAmount(const zv_adjust_params& adjust) {
  if (adjust.WhiteBalanceTempTint().value_or(zv_temp_tint()) != zv_temp_tint()) return true;
  for (const Setting id : kAllSettings) {
    const LookBlend blend = LookBlendKind(id);
    // Taken values count only if `Scaled` would change them. Shape values do not count at all,
    // since blending copies them unscaled at any amount.
    const bool scales = blend == LookBlend::kBlended || (blend == LookBlend::kTaken && IsAmountScalable(id));
    if (scales && IsChanged(adjust, id)) return true;
  }
  // Blending takes the channels one by one, so any of them counts.
  const auto bends = [](const zv_tone_curve_channel& channel) { return channel.IsValid() && !channel.IsNull(); };
  const zv_local_corrections& local = adjust.fLocalCorrections;
  return std::ranges::any_of(adjust.fToneCurve2012.fChannels, bends) ||
         (local.AllListsSpecified() && !local.IsEmpty()) || adjust.fLookTable.HasAmountRange() ||
         adjust.fRGBTable.HasAmountRange();
}

// Checks the parts that `zv_preset_params::ApplyAmount` scales: the look, the scalable settings
// and both curves. The two have to stay in step, or a preset would offer an amount that does
// nothing.
bool PresetFollowsAmount(const zv_preset_params& preset) {
  if (preset.fLook.IsApplied() && preset.fLook.fMetadata.fSupportsAmount) return true;
  for (const Setting id : kAllSettings) {
    if (IsAmountScalable(id) && IsChanged(preset.fAdjust, id)) return true;
  }
  return HasEffect(preset.fAdjust.fToneCurve) || HasEffect(preset.fAdjust.fToneCurve2012);
}

/// A group that a preset switches off is one that it says nothing about.
void DropDisabledGroups(zv_adjust_params& adjust) {
  // Only an explicit off counts; an unspecified switch leaves its group alone.
  const auto isOff = [&](Switch id) { return adjust[id] == SwitchState::kOff; };
  for (const Setting id : kAllSettings) {
    if (const auto governing = SettingSwitch(id); governing && isOff(*governing)) adjust[id] = kUnsetValue;
  }
  if (isOff(Switch::kEnableToneCurve)) {
    adjust.fToneCurve.Clear();
    adjust.fToneCurve2012.Clear();
  }
  for (const auto& [id, kind] :
       {std::pair(Switch::kEnablePaintBasedCorrections, CorrectionKind::kPaint),
        {Switch::kEnableGradientBasedCorrections, CorrectionKind::kGradient},
        {Switch::kEnableCircularGradientBasedCorrections, CorrectionKind::kCircularGradient}}) {
    if (isOff(id)) adjust.fLocalCorrections.SetList(kind, {.fSpecified = false});
  }
  // Comes last, because `isOff` reads these switches in the steps above.
  for (const Switch id : kGroupSwitches) adjust[id] = SwitchState::kUnspecified;
}

/// A preset chooses a look, or a profile and a treatment that replace any look, or nothing of the kind.
void SettleCarriedStyle(zv_preset_params& preset) {
  dng_camera_profile_id& profile = preset.fAdjust.fCameraProfile;
  SwitchState& grayscale = preset.fAdjust[Switch::kConvertToGrayscale];
  if (preset.fLook.IsApplied()) {
    profile = {};
    grayscale = SwitchState::kUnspecified;
  } else if (!profile.IsValid() && grayscale == SwitchState::kUnspecified) {
    preset.fLook.Reset();
  } else {
    // Either one alone is completed: a preset with only grayscale on gets the default profile, and
    // one with only a profile gets grayscale off.
    if (!profile.IsValid()) profile = {kDefaultProfileName, {}};
    if (grayscale == SwitchState::kUnspecified) grayscale = SwitchState::kOff;
    // A default look has amount 0 and no name, so it is not applied, yet it differs from the
    // `kNoAmount` that `Reset` leaves above for a preset that chooses nothing.
    preset.fLook = {};
  }
}

void SettleVignetteOverride(zv_adjust_params& adjust) {
  if (!adjust.IsSet(kPostCropVignetteAmount)) {
    adjust[Switch::kOverrideLookVignette] = SwitchState::kUnspecified;
  } else if (!adjust.IsOn(Switch::kOverrideLookVignette)) {
    // An amount of -20 turns the override on and 0 turns it off; an override that is already on
    // stays on even at 0.
    adjust.SetSwitch(Switch::kOverrideLookVignette, adjust[kPostCropVignetteAmount] != 0);
  }
}

}  // namespace

void zv_style_metadata::Trim(bool isPreset) {
  constexpr uint32_t kLongestText = 4096;
  // The group is cleared first, so that the next line drops the cluster of such a preset too.
  if (isPreset && fGroup.DefaultText().Matches("User Presets")) fGroup.Clear();
  if (fGroup.IsEmpty()) fCluster.Clear();

  fName.Truncate(kLongestText);
  for (const auto& field : kLocalizedMetadataFields) (this->*field.fMember).Truncate(kLongestText);
  for (const auto& field : kPlainMetadataFields) (this->*field.fMember).Truncate(kLongestText);
}

void zv_adjust_params::NormaliseForLook() {
  ResolveSwitches();
  if (!IsMonochromeCameraProfileName(fCameraProfile.fName)) {
    // Any state but on becomes an explicit off. `BlendLookIntoAdjustments` copies every state but
    // unspecified, so a colour look also takes a grayscale picture back to colour.
    SetSwitch(Switch::kConvertToGrayscale, IsOn(Switch::kConvertToGrayscale));
  }
  for (const Switch id : {Switch::kAutoGrayscaleMix, Switch::kAutoTone, Switch::kOverrideLookVignette}) {
    fSwitches[id] = SwitchState::kUnspecified;
  }
  const std::optional<zv_temp_tint> increments = WhiteBalanceTempTint();
  increments ? SetCustomTempTint(*increments) : ClearWhiteBalance();
  // Reads the grayscale switch, so it has to follow the lines that settle it.
  KeepLookValues(*this);

  if (!fLocalCorrections.IsEmpty()) {
    zv_local_corrections acting;
    // Blending into an empty set at amount 1 keeps the strengths but leaves out neutral
    // corrections and clears the range masks of all kinds but paint.
    BlendLocalCorrections(acting, fLocalCorrections, 1, {});
    fLocalCorrections = std::move(acting);
  }

  fProcessVersion = CurrentProcessVersion();
  fToneCurve.Clear();
  ClearPictureData(*this);
  ClearTruline(*this);
  fRedEye.Reset();
  fOpenEye = {};
  fLensProfile.Reset();
  fGrainSeed = 0;
}

void zv_look_params::Complete() {
  fMetadata.Trim(/*isPreset=*/false);
  // A stub has no adjustments to reduce or to derive a UUID from.
  if (!IsApplied() || fStubbed) return;
  fAdjust.NormaliseForLook();
  // Judged on the reduced adjustments; it can withdraw the support for an amount but not grant it.
  fMetadata.fSupportsAmount = fMetadata.fSupportsAmount && LookFollowsAmount(fAdjust);
  if (fMetadata.fUUID.IsNull()) fMetadata.fUUID = zv_style(*this).Fingerprint();
}

void zv_preset_params::Complete() {
  fMetadata.Trim(/*isPreset=*/true);
  if (IsApplied()) {
    fAdjust.fLookTable.SetInvalid();
    fAdjust.fRGBTable.SetInvalid();
    fAdjust[kToneMapStrength] = kUnsetValue;
    ClearPictureData(fAdjust);
    // Comes before the steps below, so that they judge only the values that are left, such as the
    // vignette amount and whatever could follow the preset's amount.
    DropDisabledGroups(fAdjust);
    if (!IsChanged(fAdjust, kPerspectiveTruline)) ClearTruline(fAdjust);
    SettleCarriedStyle(*this);
    SettleVignetteOverride(fAdjust);
    fAdjust.ClearAutoValues();
    fMetadata.fSupportsAmount = fMetadata.fSupportsAmount && PresetFollowsAmount(*this);
  }
  // Stands outside the block, so a preset that is not applied gets a UUID as well, unlike a look.
  // It is last because the fingerprint has to be taken of the settled content.
  if (fMetadata.fUUID.IsNull()) fMetadata.fUUID = zv_style(*this).Fingerprint();
}
