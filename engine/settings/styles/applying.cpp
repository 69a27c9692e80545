// Putting a style onto settings, and telling which one they have.

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"
#include "settings/adjust/gray_mixer.h"
#include "settings/defaults/default_manager.h"
#include "settings/params.h"
#include "settings/styles/style.h"

namespace {

// An unapplied look does not count, even if its adjustments still hold an amount.
bool HasOwnVignette(const zv_look_params& look) {
  return look.IsApplied() && look.fAdjust.IsSet(Setting::kPostCropVignetteAmount);
}

/// When the choice crosses between colour and black-and-white, notes the style to come back to.
void RecordToggleStyle(zv_params& params, const zv_style& chosen, const zv_negative* negative) {
  zv_adjust_params& adjust = params.fAdjust;
  // Without a picture, or with one that has no colour side, there is nothing to switch back to, so
  // an older note is cleared.
  if (!negative || !NegativeHasColorProfile(*negative)) {
    adjust.fToggleStyleDigest = {};
    adjust.fToggleStyleAmount = 0;
  } else if (chosen.IsMonochrome() != params.IsMonochromeStyle(*negative)) {
    // Runs while `params` still holds the old style. Going from colour A to monochrome B notes A;
    // going on to monochrome C keeps that note; going to colour D then notes C.
    const zv_style left = params.CurrentProfileStyle(negative);
    adjust.fToggleStyleDigest = left.Fingerprint();
    adjust.fToggleStyleAmount = left.Amount();
  }
}

/// Older process versions know the default renderings only as looks.
zv_look_params LookForDefaultRendering(bool grayscale) {
  // CurrentProfileStyle recognises this look by its group and name and reports the default style
  // again, so both texts must match what it tests.
  zv_look_params look = {.fAmount = 1};
  look.fMetadata.fName.Set(grayscale ? kDefaultGrayscaleName : kDefaultColorName);
  look.fMetadata.fGroup.Set(kProfilesGroupName);
  look.fMetadata.fSupportsAmount = false;
  look.fAdjust.SetSwitch(Switch::kConvertToGrayscale, grayscale);
  return look;
}

// Replaces the profile, the look and the greyscale switch together. It reads nothing of the old
// look, so callers must take what they need from that beforehand.
void TakeStyle(zv_params& params, const zv_style& style, bool monochromePicture) {
  zv_adjust_params& adjust = params.fAdjust;
  adjust.fCameraProfile = style.Profile();
  adjust.fMissingCameraProfile = {};
  if (style.IsLook()) {
    params.fLook = style.Look();
    // A look that leaves the switch unset turns it off here, so the former style's greyscale does
    // not linger.
    adjust.SetSwitch(Switch::kConvertToGrayscale, params.fLook.fAdjust.IsOn(Switch::kConvertToGrayscale));
    return;
  }

  const bool needsLook = style.IsDefault() && !IsProcessVersion2017OrLater(adjust.fProcessVersion);
  params.fLook = needsLook ? LookForDefaultRendering(style.IsMonochrome()) : zv_look_params();
  // A monochrome picture keeps its switch as it was for a monochrome style that is not a
  // monochrome rendering.
  const bool hasNothingToConvert = monochromePicture && style.IsMonochrome() && !style.IsMonochromeRendering();
  if (!hasNothingToConvert) adjust.SetSwitch(Switch::kConvertToGrayscale, style.IsMonochrome());
}

/// Whether the user has set the grey mixer: it is neither the default mix nor the automatic one.
bool HasChosenGrayMix(const zv_params& params, const zv_negative& negative) {
  // A false here makes StartGrayMixer overwrite the mixer with the defaults.
  if (!negative.FullImage() || negative.Facts().fAlreadyRendered) return false;
  zv_adjust_params mix;
  params.DefaultGrayMixer(negative, mix);
  // The default mix is a plain copy, so it is compared before the automatic one, which has to be
  // worked out from the picture.
  if (SameGrayMixer(params.fAdjust, mix)) return false;
  zv_host host(&negative.Allocator());
  params.LookGrayMixer(host, negative, mix);
  return !SameGrayMixer(params.fAdjust, mix);
}

// The automatic switch is taken from the camera defaults in every case, but the mixer values give
// way only if they came from a look or the user did not choose them.
void StartGrayMixer(zv_params& params, const zv_negative& negative, bool mixCameFromLook) {
  zv_params defaults;
  ApplyCameraDefaults(defaults, negative, /*autoDefaults=*/true);
  params.fAdjust.SetSwitch(Switch::kAutoGrayscaleMix, defaults.fAdjust.IsOn(Switch::kAutoGrayscaleMix));
  if (mixCameFromLook || !HasChosenGrayMix(params, negative)) CopyGrayMixer(defaults.fAdjust, params.fAdjust);
}

}  // namespace

void zv_params::ApplyPreset(const zv_style& style, const zv_negative* negative) {
  Require(!style.IsPreset(), "Invalid preset use");
  RecordToggleStyle(*this, style, negative);
  // These three facts describe the style being left. They must be read before TakeStyle overwrites
  // fLook and the switches.
  const bool wasGrayscale = negative && IsGrayscaleConversion(*negative);
  const bool mixCameFromLook = fLook.IsFullGrayscale();
  const bool hadLookVignette = HasOwnVignette(fLook);

  TakeStyle(*this, style, negative && negative->IsMonochrome());

  // A vignette that the user has set holds over the look's.
  if (!HasOwnVignette(fLook) || !hadLookVignette) {
    // If the old and new looks both have a vignette, the switch stays as it was. If just the new
    // one has, a user amount of -20 turns it on and 0 turns it off. A new look without one turns
    // it off.
    fAdjust.SetSwitch(Switch::kOverrideLookVignette,
                      HasOwnVignette(fLook) && fAdjust[Setting::kPostCropVignetteAmount] != 0);
  }

  const bool lookHasMix = fLook.IsFullGrayscale();
  // Needs no picture, so it comes before the null test. The automatic mix is switched off so that
  // it does not compete with the look's.
  if (lookHasMix) {
    CopyGrayMixer(fLook.fAdjust, fAdjust);
    fAdjust.SetSwitch(Switch::kAutoGrayscaleMix, false);
  }
  if (!negative) return;
  // May change the profile and the look, which IsGrayscaleConversion reads below, so it has to
  // come first.
  UpdateCameraProfile(*negative);
  if (lookHasMix) return;

  if (!IsGrayscaleConversion(*negative)) {
    // A mix the user made stays in place under a colour style; one that a look brought is removed
    // with it.
    if (mixCameFromLook) DefaultGrayMixer(*negative, fAdjust);
  } else if (!wasGrayscale || mixCameFromLook) {
    // Going from one conversion to another without a look's mix reaches neither branch, and the
    // mixer stays.
    StartGrayMixer(*this, *negative, mixCameFromLook);
  }
}

zv_style zv_params::CurrentProfileStyle(const dng_negative* negative) const {
  if (fLook.IsApplied()) {
    const zv_style_metadata& metadata = fLook.fMetadata;
    // Compares the default texts, so the language in use has no influence.
    if (metadata.fGroup.DefaultText() == kProfilesGroupName) {
      if (metadata.fName.DefaultText() == kDefaultColorName) return zv_style::DefaultColor();
      if (metadata.fName.DefaultText() == kDefaultGrayscaleName) return zv_style::DefaultGrayscale();
    }
    return zv_style(fLook);
  }

  const bool grayscale = fAdjust.IsOn(Switch::kConvertToGrayscale);
  const bool hasDefaultRenderings = IsProcessVersion2017OrLater(fAdjust.fProcessVersion);
  if (negative && negative->IsMonochrome()) {
    return hasDefaultRenderings ? zv_style::DefaultGrayscale() : zv_style({kEmbeddedProfileName, {}}, false);
  }
  // A picture whose sole profile is the embedded one is reported as a default rendering, not by
  // that profile's name.
  if (negative && hasDefaultRenderings && negative->ProfileCount() == 1 &&
      negative->ProfileByIndex(0).Name().Matches(kEmbeddedProfileName)) {
    return grayscale ? zv_style::DefaultGrayscale() : zv_style::DefaultColor();
  }
  return zv_style(fAdjust.fCameraProfile, grayscale);
}

// A picture without a colour profile counts as monochrome whatever style is set.
bool zv_params::IsMonochromeStyle(const dng_negative& negative) const {
  return !NegativeHasColorProfile(negative) || IsMonochromeProfileSelected(negative, fAdjust.fCameraProfile) ||
         CurrentProfileStyle(&negative).IsMonochrome();
}

void zv_params::SetPresetAmount(double amount, const zv_negative* negative) {
  if (!fPreset.IsApplied()) return;
  fPreset.fAmount = amount;
  // Scaling is done on a copy, so fPreset keeps its full settings. Going to 0.5 and then to 1
  // therefore gives the full preset, not a scaling of the halved one.
  zv_preset_params scaled = fPreset;
  scaled.ApplyAmount(/*extendedExposure=*/!negative || negative->IsStage3Float());
  fAdjust.MergeFrom(scaled.fAdjust);
  // A look amount below 0 leaves the present look in place.
  if (scaled.fLook.fAmount >= 0) fLook = std::move(scaled.fLook);
}

void zv_params::ReconcilePreset(const zv_negative* negative) {
  if (!fPreset.IsApplied()) return;
  // Merges the preset into a copy at its present amount. If that changes neither the adjustments
  // nor the look, the settings still agree with the preset and it is kept.
  zv_params again = *this;
  again.SetPresetAmount(fPreset.fAmount, negative);
  if (!fAdjust.IsEquivalent(again.fAdjust, {}) || fLook != again.fLook) fPreset.Reset();
}
