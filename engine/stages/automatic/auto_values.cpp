/*
 * Fills unset tone and grey mixer settings with values worked out from the picture, and makes the
 * digests that later tell whether tone is still automatic. Both groups go through one routine,
 * which neutralises a copy of the adjustments, has it computed, keeps the result in the negative's
 * render caches and copies back what was unset. Tone is resolved before the grey mixer. The cache
 * key and the stored digest share two helpers, so a dependency added there reaches both.
 */
#include "stages/automatic/auto_values.h"

#include <algorithm>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "settings/digests/settings_digest.h"
#include "settings/params.h"
#include "stages/automatic/auto_gray_mix.h"
#include "stages/automatic/auto_tone.h"

namespace {

using enum Setting;

/// Such a look is part of the basic rendering, and not an effect on top of it.
bool IsProfileLook(const zv_look_params& look) {
  return look.IsApplied() && look.fMetadata.fGroup.DefaultText() == dng_string("Profiles") &&
         look.fMetadata.fName.DefaultText().StartsWith("Corvane ");
}

/// What the automatic values of one picture depend on.
void AddInputsToDigest(dng_md5_printer& printer, const zv_negative& negative, const zv_params& params) {
  const zv_adjust_params& adjust = params.fAdjust;
  AddWhiteBalanceToDigest(printer, adjust);
  const dng_camera_profile* profile = negative.ProfileByID(adjust.fCameraProfile);
  // A profile that the negative does not have still counts, by the name in the settings.
  printer.Process(profile ? profile->Name() : adjust.fCameraProfile.fName);
  for (const Setting id : zv_setting_run{kShadowTint, kBlueSaturation}) AddSettingToDigest(printer, adjust, id);
  // The crop counts from process version 2012 on, and an invalid one is left out, so changing it
  // does not disturb the digests of older settings.
  if (IsProcessVersion2012OrLater(adjust.fProcessVersion) && params.fCrop.IsValid()) params.fCrop.AddToDigest(printer);
  if (IsProfileLook(params.fLook)) printer.Process(params.fLook.Fingerprint());
}

void AddMethodToDigest(dng_md5_printer& printer, const zv_negative& negative, const zv_adjust_params& adjust) {
  WriteProcessVersionDigest(printer, adjust.fProcessVersion);
  const zv_auto_tone_options& options = negative.AutoToneOptions();
  printer.ProcessValues(options.fMethod, uint32_t{options.fAutoWhitesBlacks}, uint32_t{options.fAutoHighlightsShadows});
}

// Key of the cached results. The picture's own ID is not part of it, because the caches belong to
// the negative; the stored digest has to add that ID itself.
dng_fingerprint InputsKey(const zv_negative& negative, const zv_params& params) {
  dng_md5_printer printer;
  AddMethodToDigest(printer, negative, params.fAdjust);
  AddInputsToDigest(printer, negative, params);
  printer.ProcessValues(params.fAdjust[Switch::kAutoTone], params[kToneMapStrength]);
  return printer.Result();
}

struct AutoToneEntry : zv_keyed_entry<dng_fingerprint, zv_setting_array<int32_t>> {};
// A type of its own, because both groups use the same key function and the entry type is what
// tells their results apart in the caches.
struct AutoGrayMixEntry : AutoToneEntry {};

/// Fills in those of the `covered` settings that are unset, from what `compute` makes of a copy of the adjustments.
/// Returns whether there were any.
template <class Entry, class Covered, class Compute>
bool FillUnset(const zv_negative& negative, zv_params& params, Covered covered, Compute compute) {
  zv_adjust_params& adjust = params.fAdjust;
  std::vector<Setting> missing;
  for (const Setting id : kAllSettings) {
    if (covered(id) && !adjust.IsSet(id)) missing.push_back(id);
  }
  // With nothing to fill in, neither the key nor the values are computed.
  if (missing.empty()) return false;

  // The lambda returns the array by value, so nothing refers to the cache entry once `Run` is
  // over.
  const zv_setting_array<int32_t> values = negative.RenderCaches().Run<Entry>([&](Entry& entry) {
    entry.Update(InputsKey(negative, params), [&] {
      zv_adjust_params computed = adjust;
      // Covered settings start from neutral even where the user has set them. The result then does
      // not depend on which of them were set, and can serve a later call with the same key.
      for (const Setting id : kAllSettings) {
        if (covered(id)) computed[id] = SettingNeutralValue(id);
      }
      compute(computed);
      return computed.fValues;
    });
    return entry.Value();
  });
  // The array holds a value for the set ones too, which must not be copied. With contrast set by
  // hand and exposure unset, exposure is written and contrast stays.
  for (const Setting id : missing) adjust[id] = values[id];
  return true;
}

bool IsSetByAutoTone(Setting id, zv_process_version version) {
  return IsAutoToneSetting(id, version) && IsSettingForProcessVersion(version, id);
}

void ResolveAutoTone(zv_host& host, const zv_negative& negative, zv_params& params) {
  zv_adjust_params& adjust = params.fAdjust;
  const bool filled = FillUnset<AutoToneEntry>(
      negative, params, [&](Setting id) { return IsSetByAutoTone(id, adjust.fProcessVersion); },
      [&](zv_adjust_params& computed) {
        ComputeAutoTone(host, negative, negative.AutoToneOptions(), computed, params.fCrop);
      });
  // The digests describe the filled-in values, so they are taken after filling. If nothing was
  // unset, the stored ones stay as they were.
  if (!filled || !adjust.IsOn(Switch::kAutoTone)) return;

  if (IsProcessVersion2012OrLater(adjust.fProcessVersion)) {
    adjust.fAutoToneDigest = ComputeAutoToneDigest(host, negative, params);
    // The second digest ignores saturation, so it still matches after a change to that slider
    // alone.
    adjust.fAutoToneDigestNoSat = ComputeAutoToneDigest(host, negative, params, DigestSaturation::kLeftOut);
  } else {
    adjust.fAutoToneDigestPV2 = ComputeAutoToneDigest(host, negative, params);
  }
}

}  // namespace

void ResolveAutoValues(zv_host& host, const zv_negative& negative, zv_params& params) {
  ResolveAutoTone(host, negative, params);
  FillUnset<AutoGrayMixEntry>(negative, params, IsGrayMixerSetting,
                              [&](zv_adjust_params& computed) { ComputeAutoGrayMix(host, negative, computed); });
}

dng_fingerprint ComputeAutoToneDigest(zv_host& host, const zv_negative& negative, const zv_params& params,
                                      DigestSaturation saturation) {
  const zv_adjust_params& adjust = params.fAdjust;
  dng_md5_printer printer;
  AddMethodToDigest(printer, negative, adjust);
  // This has to come before the next line, which reads the ID that it finds.
  negative.FindRawDataUniqueID(host);
  printer.Process(negative.RawDataUniqueID());
  AddInputsToDigest(printer, negative, params);

  const auto add = [&](std::initializer_list<Setting> ids) {
    for (const Setting id : ids) AddSettingToDigest(printer, adjust, id);
  };
  // These lists and their order shape digests that are stored with settings. Changing either would
  // make values that are still automatic look edited.
  if (IsProcessVersion2012OrLater(adjust.fProcessVersion)) {
    add({kExposure2012, kContrast2012, kHighlights2012, kShadows2012, kWhites2012, kBlacks2012, kVibrance});
    if (saturation == DigestSaturation::kIncluded) add({kSaturation});
  } else {
    add({kExposure, kShadows, kBrightness, kContrast, kFillLight, kHighlightRecovery});
  }
  return printer.Result();
}
