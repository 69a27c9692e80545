// Settings name a profile, a look and a preset. These make the names true for one picture.

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/config.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "settings/lists/preset_list.h"
#include "settings/params.h"
#include "settings/styles/style.h"

namespace {

/// The installed look of that name may have the tables that the settings lack. Otherwise the look is given up.
void RecoverMissingTables(zv_params& params) {
  const zv_adjust_params& look = params.fLook.fAdjust;
  if (!params.fLook.IsApplied() || !(look.fLookTable.IsMissing() || look.fRGBTable.IsMissing())) return;
  if (GetPresetList()->JoinLook(params.fLook)) return;

  params.fLook = {};
  // SettleProfile turns this placeholder name into the picture's real default. The missing profile
  // has to be cleared too, because SettleProfile would prefer it to the placeholder.
  params.fAdjust.fCameraProfile = {kDefaultProfileName, {}};
  params.fAdjust.fMissingCameraProfile = {};
  params.fAdjust.SetSwitch(Switch::kConvertToGrayscale, false);
}

/// A look that lacks only its profile is still usable, and that profile is then noted as missing.
bool IsLookUsable(zv_params& params, const zv_negative& negative) {
  const zv_style_manager_setup picture(negative);
  const zv_style style = params.CurrentProfileStyle(&negative);
  if (style.IsCompatible(picture)) return true;
  if (picture.fProfiles.empty()) return false;

  // The look is judged once more without its profile. If it passes now, the profile was the only
  // obstacle.
  zv_look_params withoutProfile = style.Look();
  withoutProfile.fAdjust.fCameraProfile = {};
  if (!zv_style(std::move(withoutProfile)).IsCompatible(picture)) return false;
  params.fAdjust.fMissingCameraProfile = style.Look().fAdjust.fCameraProfile;
  return true;
}

// Picks a profile for a look when the settings name none. A single profile leaves no choice, and a
// look that asks for no profile gets the standard one. An empty result means that nothing was
// found, and leaves the choice to SettleProfile.
dng_camera_profile_id ProfileForLook(const zv_look_params& look, const zv_negative& negative) {
  if (negative.ProfileCount() == 1) return negative.ProfileByIndex(0).ProfileID();
  const dng_camera_profile_id& wanted = look.fAdjust.fCameraProfile;
  if (!wanted.IsValid()) return negative.StandardProfileID();
  // A name without a fingerprint pins no exact profile, so another version will do as long as the
  // base name agrees. If that finds nothing, the ID is still tried as it stands.
  if (wanted.fFingerprint.IsNull()) {
    const dng_camera_profile_id newest = negative.ProfileByBaseName(SplitCameraProfileName(wanted.fName).fBase);
    if (newest.IsValid()) return newest;
  }
  const dng_camera_profile* profile = negative.ProfileByID(wanted);
  return profile ? profile->ProfileID() : dng_camera_profile_id();
}

void SettleLook(zv_params& params, const zv_negative& negative) {
  if (!params.fLook.IsApplied()) return;
  zv_adjust_params& adjust = params.fAdjust;
  if (!IsLookUsable(params, negative)) {
    // An unusable look takes the preset with it, and a profile noted as missing earlier is
    // forgotten, or SettleProfile would go looking for it.
    params.fPreset.Reset();
    params.fLook.Reset();
    adjust.fCameraProfile = negative.DefaultProfileID();
    adjust.fMissingCameraProfile = {};
    return;
  }

  if (negative.ProfileCount() > 0 && !adjust.fCameraProfile.IsValid()) {
    adjust.fCameraProfile = ProfileForLook(params.fLook, negative);
  }
  // A look that stays needs at least this process version, so the settings are upgraded here even
  // if the caller of PrepareForNegative asked for no upgrade.
  if (!IsProcessVersion2017OrLater(adjust.fProcessVersion)) {
    adjust.UpgradeProcessVersion(negative.IsSceneReferred());
    if (params.fPreset.IsApplied()) params.fPreset.fAdjust.fProcessVersion = adjust.fProcessVersion;
  }
}

/// Whether the user would want to be told that it is not there, given the one that is used in its place.
bool IsWorthMissing(const dng_string& wanted, const dng_string& used, const zv_negative& negative) {
  constexpr const char* kInterchangeable[] = {kStandardProfileBase, kEmbeddedProfileName, "Matrix", "Beta"};
  if (negative.IsMonochrome() || !negative.IsSceneReferred()) return false;
  if (std::ranges::any_of(kInterchangeable, [&](const char* name) { return wanted.Matches(name); })) return false;
  if (wanted.StartsWith("Tvq ") || wanted.EndsWith(" beta")) return false;

  const CameraProfileName wantedName = SplitCameraProfileName(wanted);
  const CameraProfileName usedName = SplitCameraProfileName(used);
  // If version 3 was wanted and version 2 of the same base is used, that is worth telling; if
  // version 4 is used, it is not.
  return !wantedName.fBase.Matches(usedName.fBase) || usedName.fVersion < wantedName.fVersion;
}

/// A profile that was missing is looked for again each time, since it may have been installed.
void SettleProfile(zv_params& params, const zv_negative& negative) {
  zv_adjust_params& adjust = params.fAdjust;
  // This is a copy, because both fields are cleared next. A profile noted as missing goes before
  // the current one, which only stands in for it.
  const dng_camera_profile_id wanted =
      adjust.fMissingCameraProfile.IsValid() ? adjust.fMissingCameraProfile : adjust.fCameraProfile;
  adjust.fCameraProfile = adjust.fMissingCameraProfile = {};

  if (negative.ProfileCount() == 0) {
    adjust.SetSwitch(Switch::kConvertToGrayscale, false);
    if (params.fPreset.IsApplied()) params.fPreset.fAdjust[Switch::kConvertToGrayscale] = SwitchState::kUnspecified;
  } else if (!wanted.IsValid() || wanted == dng_camera_profile_id{kDefaultProfileName, {}}) {
    adjust.fCameraProfile = negative.DefaultProfileID();
  } else {
    // Without the fallback, a null result shows that the profile is not there, so that it can be
    // noted as missing below.
    const dng_camera_profile* found = negative.ProfileByID(wanted, /*useDefault=*/false);
    adjust.fCameraProfile = found ? found->ProfileID() : negative.DefaultProfileID();
    if (IsWorthMissing(wanted.fName, adjust.fCameraProfile.fName, negative)) adjust.fMissingCameraProfile = wanted;
  }
}

/// A value that is needed and unset can only be computed.
void SwitchOnAutomaticModes(zv_params& params) {
  zv_adjust_params& adjust = params.fAdjust;
  for (const Setting id : kAllSettings) {
    if (adjust.IsSet(id) || adjust.fAutomatic[id] || !adjust.IsSettingActive(id, &params.fLook)) continue;
    // One unset tone setting that is active is enough to switch the whole mode on; the same goes
    // for the gray mixer.
    if (IsAutoToneSetting(id, adjust.fProcessVersion)) adjust.SetSwitch(Switch::kAutoTone, true);
    if (IsGrayMixerSetting(id)) adjust.SetSwitch(Switch::kAutoGrayscaleMix, true);
  }
}

// Applies the preset at amounts 0 and 2 and compares the outcomes. If settings and look are equal
// at both ends, the amount is taken to have no effect.
bool AmountMatters(const zv_preset_params& preset, bool extendedExposure) {
  const auto scaled = [&](double amount) {
    zv_preset_params copy = preset;
    copy.fAmount = amount;
    copy.ApplyAmount(extendedExposure);
    return copy;
  };
  const zv_preset_params weakest = scaled(0);
  const zv_preset_params strongest = scaled(2);
  return weakest.fAdjust != strongest.fAdjust || weakest.fLook != strongest.fLook;
}

/// The preset keeps only what the settings took from it and still use.
void SettlePreset(zv_params& params, const zv_negative& negative) {
  zv_preset_params& preset = params.fPreset;
  if (!preset.IsApplied()) return;
  if (!zv_style(preset).IsCompatible(negative)) return preset.Reset();

  const zv_adjust_params& adjust = params.fAdjust;
  // A preset that brings a profile but no look takes over the profile that SettleProfile has
  // chosen, so this must run after it.
  if (!preset.fLook.IsApplied() && preset.fAdjust.fCameraProfile.IsValid()) {
    preset.fAdjust.fCameraProfile = adjust.fCameraProfile;
  }
  for (const Setting id : kAllSettings) {
    if (!adjust.IsSet(id) || adjust.fAutomatic[id] || !adjust.IsSettingActive(id, &params.fLook)) {
      preset.fAdjust[id] = kUnsetValue;
    }
  }
  preset.fAdjust.fAutomatic.fill(false);
  preset.fAdjust[Switch::kAutoGrayscaleMix] = preset.fAdjust[Switch::kAutoTone] = SwitchState::kUnspecified;

  // This is tested after the trimming above, since the settings that the amount acted on may be
  // gone by now. The amount then goes back to 1.
  if (preset.fMetadata.fSupportsAmount && !AmountMatters(preset, negative.IsStage3Float())) {
    preset.fMetadata.fSupportsAmount = false;
    preset.fAmount = 1;
  }
}

}  // namespace

// The order matters. A look needs its tables before it is judged, and SettleLook may choose a
// profile or note one as missing, which SettleProfile then resolves. The automatic modes and the
// preset come last, because they depend on which settings are active with the final look.
void zv_params::UpdateCameraProfile(const zv_negative& negative) {
  RecoverMissingTables(*this);
  SettleLook(*this, negative);
  SettleProfile(*this, negative);
  // Only a set value is clamped; clamping the unset marker would turn it into a real exposure.
  if (fAdjust.IsSet(Setting::kExposure2012)) {
    const bool extended = negative.IsStage3Float();
    int32_t& exposure = fAdjust[Setting::kExposure2012];
    exposure = Clamp(exposure, Exposure2012Minimum(extended), Exposure2012Maximum(extended));
  }
  SwitchOnAutomaticModes(*this);
  SettlePreset(*this, negative);
  ReconcilePreset(&negative);
}

void zv_params::PrepareForNegative(const zv_negative& negative, bool upgrade) {
  if (!EngineConfigOrDefaults().fAltCropDefaults) fAdjust.ResolveSwitches();

  // These reach a picture only through a look.
  fAdjust.fRGBTable.SetInvalid();
  fAdjust.fLookTable.SetInvalid();
  fAdjust[Setting::kToneMapStrength] = 0;

  const bool sceneReferred = negative.IsSceneReferred();
  // The upgrade comes first, because the steps in UpdateCameraProfile look at the process version
  // to decide what is active and what is automatic.
  if (upgrade && fAdjust.CanUpgradeSilently(sceneReferred)) fAdjust.UpgradeProcessVersion(sceneReferred);
  UpdateCameraProfile(negative);
  fAdjust.fLensProfile.Resolve(&negative, fAdjust[Setting::kLensProfileEnable] != 0);
}
