#pragma once

#include <cstdint>
#include <optional>

#include "settings/adjust/parametric_values.h"
#include "settings/adjust/tone_curve.h"
#include "settings/adjust/white_balance.h"
#include "settings/masks/blend_corrections.h"

class dng_negative;
struct zv_adjust_params;
struct zv_look_params;
struct zv_params;

/// What blending a look needs to know of the picture.
struct zv_look_target {
  zv_correction_frame fFrame;
  bool fExtendedExposure = false;

  /// The as-shot white under the settings' profile, from which the look's increments count; D50 without a picture.
  /// Nothing, when the profile is only a stub, leaves the white balance alone.
  std::optional<dng_xy_coord> fAsShotWhite = D50_xy();
  /// Of a picture the blended temperature and tint are rounded; without one they are truncated toward zero.
  bool fOfPicture = false;
};

/// The frame, and whether there is a white to count from. That white and the exposure range keep their defaults.
zv_look_target LookTargetFor(const dng_negative& negative, const zv_params& params);

/// Blends the look in at its amount. The target's white must have been resolved.
void BlendLookIntoAdjustments(zv_adjust_params& target, const zv_look_params& look, const zv_look_target& picture);

void BlendLookWhiteBalance(zv_adjust_params& target, const zv_adjust_params& look, double amount,
                           const dng_xy_coord& asShotWhite, bool ofPicture);

struct zv_toning_color {
  int32_t fHue = 0;  ///< Degrees.
  int32_t fSaturation = 0;

  bool operator==(const zv_toning_color&) const = default;
};

/// The sum of the two as vectors.
zv_toning_color CombineSplitToning(zv_toning_color look, zv_toning_color target);

/// One channel that does what the parametric curve and then the two valid channels do.
zv_tone_curve_channel MergeToneCurves(const zv_parametric_values& parametric, const zv_tone_curve_channel& first,
                                      const zv_tone_curve_channel& second);
