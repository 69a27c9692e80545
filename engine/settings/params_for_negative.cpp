// The operations on settings that depend on the picture.

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"
#include "settings/adjust/gray_mixer.h"
#include "settings/digests/settings_digest.h"
#include "settings/looks/look_blend.h"
#include "settings/params.h"

// Gathers what blending a look has to know of the picture. The orientation is the negative's plus
// the view's, so a turn held in fView counts in the frame too.
zv_look_target LookTargetFor(const dng_negative& negative, const zv_params& params) {
  zv_look_target picture;
  picture.fOfPicture = true;
  picture.fFrame = {params.fCrop, negative.Orientation() + params.fView.fOrientation,
                    negative.DefaultCropAspectRatio()};
  const dng_camera_profile* profile = negative.ProfileByID(params.fAdjust.fCameraProfile);
  // A profile that is not found leaves the as-shot white alone; a stubbed one clears it.
  // FlattenLook tests the same optional and then skips resolving the white balance.
  if (profile && profile->WasStubbed()) picture.fAsShotWhite.reset();
  return picture;
}

void zv_params::FlattenLook(const zv_negative& negative) {
  if (!fLook.IsApplied()) return;
  zv_look_target picture = LookTargetFor(negative, *this);
  picture.fExtendedExposure = negative.IsStage3Float();
  if (picture.fAsShotWhite) {
    zv_host host;
    negative.ResolveWhiteBalance(host, fAdjust);
    picture.fAsShotWhite = negative.AsShotWhiteXYForProfile(fAdjust.fCameraProfile);
  }
  FlattenLook(picture);
}

// A look's own full mix is taken before the picture is examined, so it reaches `result` even for a
// monochrome picture. The automatic mix is worked out on a copy of these settings, from which just
// the mixer is taken.
void zv_params::LookGrayMixer(zv_host& host, const zv_negative& negative, zv_adjust_params& result) const {
  if (fLook.IsFullGrayscale()) return CopyGrayMixer(fLook.fAdjust, result);
  if (!negative.FullImage() || negative.IsMonochrome()) return;
  zv_params automatic = *this;
  automatic.fAdjust.SetAutoGrayscaleMix();
  negative.AdjustParams(host, automatic);
  CopyGrayMixer(automatic.fAdjust, result);
}

void zv_params::DefaultGrayMixer(const zv_negative& negative, zv_adjust_params& result) const {
  CopyGrayMixer(fLook.IsFullGrayscale() ? fLook.fAdjust : negative.DefaultSettings().fAdjust, result);
}

// Returns a reference to one of two members, so it must not outlive these settings.
const zv_output_color_space& zv_params::OutputColorSpace(const zv_negative& negative) const {
  const bool chosen = fMonochromeOutputSpace.SpaceCode() != ColorSpaceCode::kNone;
  return chosen && negative.IsMonochromeRender(*this) ? fMonochromeOutputSpace : fOutputSpace;
}

dng_fingerprint zv_params_snapshot::Fingerprint(const zv_negative& negative) const {
  return ComputeSettingsFingerprint(*this, {&negative, negative.Facts().fCameraProcessVersion});
}

// The look has its say before the user's switch. With the look's switch off the answer is false
// even if the user's is on; with it on, a full mix or no mix at all gives true; with it unset,
// fAdjust decides.
bool zv_params::IsGrayscaleConversion(const dng_negative& negative) const {
  if (negative.IsMonochrome() || IsMonochromeProfileSelected(negative, fAdjust.fCameraProfile)) return false;
  if (fLook.IsApplied()) {
    const zv_adjust_params& look = fLook.fAdjust;
    if (look.fLookTable.MakesMonochrome() || look[Switch::kConvertToGrayscale] == SwitchState::kOff) return false;
    // A look whose own mix follows its amount leaves nothing for the user's mixer to do.
    if (look.IsOn(Switch::kConvertToGrayscale)) return fLook.IsFullGrayscale() || !fLook.HasGrayMix();
  }
  return fAdjust.IsOn(Switch::kConvertToGrayscale);
}

// One profile without a monochrome name is enough. A picture with no profiles gives false.
bool NegativeHasColorProfile(const dng_negative& negative) {
  if (negative.IsMonochrome()) return false;
  for (uint32_t index = 0; index < negative.ProfileCount(); ++index) {
    if (!IsMonochromeCameraProfileName(negative.ProfileByIndex(index).Name())) return true;
  }
  return false;
}
