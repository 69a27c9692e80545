/*
 * Builds, compares and invalidates whole sets of parameters, and can fold a look into the plain
 * adjustments.
 */
#include "settings/params.h"

#include "settings/looks/look_blend.h"

zv_params::zv_params(DefaultsMode mode) : fAdjust(mode), fOutputSpace(ColorSpaceCode::kCorvaneRGB) {
  // Unset parameters must not carry a real look amount either.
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

void zv_params::FlattenLook(const zv_look_target& picture) {
  if (!fLook.IsApplied()) return;
  BlendLookIntoAdjustments(fAdjust, fLook, picture);
  // The look's effect now sits in fAdjust; keeping the look would count it twice.
  fLook = {};
}
