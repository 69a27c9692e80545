/*
 * Narrows a mask to a range of colour or luminance. ApplyRangeMask reads the map's pixels into
 * scratch, turns the settings into kernel parameters and lets the matching kernel combine them
 * with the mask.
 */
#include "stages/masks/range_factor.h"

#include <cmath>

#include "kernels/mask/range.h"
#include "render/pipe/image_io.h"
#include "render/pipe/worker.h"
#include "settings/masks/range_mask.h"

namespace {

RangeMaskSample SampleOf(const zv_range_mask_model& model, float scale) {
  RangeMaskSample sample{.fScale = scale};
  for (size_t knot = 0; knot < RangeMaskSample::kKnots; ++knot) {
    const zv_range_mask_component& component = model.fComponents[knot];
    sample.fLightness[knot] = component.fL;
    sample.fFirstColor[knot] = component.fA;
    sample.fSecondColor[knot] = component.fB;
    sample.fRadius[knot] = component.fRadius;
  }
  const float spacing = sample.fLightness[1] - sample.fLightness[0];
  // Knots that coincide or run backwards would give a division by zero or a negative factor, so
  // they get 1. A spacing of 0.25 gives 4.
  sample.fInverseSpacing = spacing > 0 ? 1 / spacing : 1;
  return sample;
}

zv_range_mask_kernel_params ColorParams(const zv_range_mask& range) {
  // An amount of 0 gives a scale of 10 and an amount of 1 gives 2; the 0.1 keeps the divisor above
  // zero.
  const float scale = 1 / (0.4f * range.fColorAmount + 0.1f);
  zv_range_mask_kernel_params params;
  for (size_t slot = 0; slot < params.fSamples.size(); ++slot) {
    // Models repeat until all slots are filled: two models go in as 0, 1, 0, 1 and so on. The list
    // must not be empty, which ApplyRangeMask checks before it comes here.
    params.fSamples[slot] = SampleOf(range.fModels[slot % range.fModels.size()], scale);
  }
  return params;
}

/// An end of the window that lies at an end of the scale has its slope far outside.
zv_range_mask_kernel_params LuminanceParams(const zv_range_mask& range) {
  constexpr float kFarOutside = 100;
  // The reach goes from 0.1 at feather 0 to 2 at feather 1. With feather 0 and a minimum of 0.3,
  // fLow is 0.2 and the slope is 1 / 0.2 = 5.
  const float reach = std::pow(range.fLumFeather, 2.2f) * 1.9f + 0.1f;
  zv_range_mask_kernel_params params;
  params.fLow = range.fLumMin > 0 ? range.fLumMin - reach : -kFarOutside;
  params.fHigh = range.fLumMax < 1 ? range.fLumMax - reach : kFarOutside;
  params.fLowFeather = params.fHighFeather = 1 / (2 * reach);
  return params;
}

}  // namespace

void ApplyRangeMask(zv_pipe_worker& worker, const zv_range_mask& range, const dng_image& map, const dng_rect& area,
                    PlaneView<const float> src, PlaneView<float> dst) {
  // A colour range without models counts as invalid and raises the error below.
  const bool byColor = range.fType == RangeMaskType::kColor && !range.fModels.empty();
  Require(byColor || range.fType == RangeMaskType::kLuminance, "ApplyRangeMask: Invalid mask type");

  const zv_pipe_scratch_mark mark(worker);
  // A luminance range needs only the map's first plane, so only that one is read.
  zv_pipe_buffer_32 colors = worker.Scratch32(area, byColor ? 3 : 1);
  ReadArea32(map, colors);
  if (byColor) {
    gRangeMaskKernels.ColorRangeMask32(src, dst, colors.Samples(area), SizeOf(area), ColorParams(range));
  } else {
    gRangeMaskKernels.LuminanceRangeMask32(src, dst, colors.Samples(area)[0], SizeOf(area), LuminanceParams(range));
  }
}
