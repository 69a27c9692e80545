/*
 * Makes masks and local corrections in one call each, from just the values that matter to a test.
 */
#include "support/masks.h"

namespace test {

zv_mask_gradient Gradient(dng_point_real64 zero, dng_point_real64 full) {
  zv_mask_gradient mask;
  mask.fZeroPoint = zero;
  mask.fFullPoint = full;
  return mask;
}

zv_mask_circular_gradient Radial(dng_point_real64 centre, dng_point_real64 radius, bool flipped, int32_t feather) {
  // The radius is half the size in each direction: centre (0.5, 0.5) and radius (0.2, 0.3) give
  // top 0.3, left 0.2, bottom 0.7 and right 0.8.
  const dng_point_real64 first = centre - radius, last = centre + radius;
  zv_mask_circular_gradient mask;
  mask.SetRect({.fTop = first.v, .fLeft = first.h, .fBottom = last.v, .fRight = last.h, .fBounds = false});
  mask.fFlipped = flipped;
  mask.fFeather = feather;
  return mask;
}

zv_mask_paint Stroke(std::initializer_list<dng_point_real64> centres, float radius) {
  zv_mask_paint stroke;
  for (const dng_point_real64 centre : centres) stroke.fDabs.push_back({centre, radius, 1, 1});
  return stroke;
}

// The mask must not be null, as its kind picks the list; kinds other than the two gradients go to
// the paint list. The result refers to the new element inside `params`.
zv_local_correction& AddCorrection(zv_params& params, const zv_mask_ref& mask, LocalValue slot, float value) {
  CorrectionKind kind = CorrectionKind::kPaint;
  if (mask->Kind() == MaskKind::kGradient) kind = CorrectionKind::kGradient;
  if (mask->Kind() == MaskKind::kCircularGradient) kind = CorrectionKind::kCircularGradient;
  return params.LocalCorrections().List(kind).fCorrections.emplace_back(mask, slot, value);
}

}  // namespace test
