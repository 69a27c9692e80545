#include "settings/params.h"

#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"
#include "settings/looks/look_blend.h"

zv_params::zv_params(DefaultsMode mode) : fAdjust(mode), fOutputSpace(ColorSpaceCode::kCorvaneRGB) {
  if (mode == DefaultsMode::kUnset) fLook.fAmount = kNoAmount;
}

zv_params::zv_params(const zv_params&) = default;
zv_params::zv_params(zv_params&&) noexcept = default;
zv_params& zv_params::operator=(const zv_params&) = default;
zv_params& zv_params::operator=(zv_params&&) noexcept = default;
zv_params::~zv_params() = default;

bool zv_params::operator==(const zv_params&) const = default;

void zv_params::SetInvalid() {
  fAdjust.SetInvalid();
  fLook.Reset();
  fPreset.Reset();
  fCrop.Clear();
}

zv_look_target LookTargetFor(const dng_negative& negative, const zv_params& params) {
  zv_look_target picture;
  picture.fFrame = {params.fCrop, negative.Orientation() + params.fView.fOrientation,
                    negative.DefaultCropAspectRatio()};
  const dng_camera_profile* profile = negative.ProfileByID(params.fAdjust.fCameraProfile);
  if (profile && profile->WasStubbed()) picture.fAsShotWhite.reset();
  return picture;
}

void zv_params::FlattenLook(const zv_look_target& picture) {
  if (!fLook.IsApplied()) return;
  BlendLookIntoAdjustments(fAdjust, fLook, picture);
  fLook = {};
}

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

bool NegativeHasColorProfile(const dng_negative& negative) {
  if (negative.IsMonochrome()) return false;
  for (uint32_t index = 0; index < negative.ProfileCount(); ++index) {
    if (!IsMonochromeCameraProfileName(negative.ProfileByIndex(index).Name())) return true;
  }
  return false;
}
