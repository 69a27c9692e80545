/*
 * Builds the plane of one local value over an area: the mask of each correction is rendered into
 * one shared scratch plane and combined into the result, weighted by its effective value, before
 * the next mask overwrites it.
 */
#include "stages/masks/value_mask.h"

#include "kernels/buffer/arithmetic.h"
#include "kernels/mask/paint.h"
#include "render/pipe/worker.h"
#include "stages/masks/mask_rendering.h"

bool RenderValueMaskDirect(zv_pipe_worker& worker, const zv_mask_compute_context& context,
                           zv_acting_corrections corrections, LocalValue slot, const dng_rect& area,
                           PlaneView<float> dst) {
  const zv_pipe_scratch_mark mark(worker);
  const PlaneView<float> mask = worker.Scratch32(area, 1).Samples(area)[0];
  // Cleared first, because the corrections accumulate here and an area that none reaches must read
  // 0.
  FillMask(dst, area, 0);
  bool drawn = false;
  for (const zv_local_correction* correction : corrections) {
    if (!RenderCorrectionMask(worker, context, correction->fMasks, correction->fRangeMask, area, mask)) continue;
    CombineLocalPlane(slot, dst, correction->EffectiveValue(slot), mask, SizeOf(area));
    drawn = true;
  }
  return drawn;
}

void CombineLocalPlane(LocalValue slot, PlaneView<float> total, float effectiveValue, PlaneView<const float> mask,
                       AreaSize size) {
  if (IsUnionLocalValue(slot)) {
    gPaintKernels.MaskAddBlend32(mask, total, size, effectiveValue);
  } else {
    gArithmeticKernels.AddScaledPlane32(effectiveValue, mask, total, size);
  }
}
