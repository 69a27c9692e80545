#pragma once

// Masks and local corrections for tests. Points are (v, h), in fractions of the picture.

#include <initializer_list>

#include "settings/masks/mask.h"
#include "settings/params.h"

namespace test {

zv_mask_gradient Gradient(dng_point_real64 zero, dng_point_real64 full);
/// Covers the outside unless flipped.
zv_mask_circular_gradient Radial(dng_point_real64 centre, dng_point_real64 radius, bool flipped, int32_t feather = 50);
/// Hard-edged dabs at full flow.
zv_mask_paint Stroke(std::initializer_list<dng_point_real64> centres, float radius);

/// Appends a correction to the list for its kind of mask.
zv_local_correction& AddCorrection(zv_params& params, const zv_mask_ref& mask, LocalValue slot, float value);

}  // namespace test
