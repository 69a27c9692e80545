/*
 * Renders a list of masks as the coverage of a retouch spot, in the geometry of one level. The
 * requests go to RenderCorrectionMask with a worker of their own, and the result becomes an 8-bit
 * or float mask or is used at once to blend source into destination. Feathered requests first
 * rewrite the brush strokes in a copy of the list, while the binary mask takes them as painted.
 */
#include "stages/retouch/masked_shape.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "render/context/level_geometry.h"
#include "render/pipe/sample_loops.h"
#include "render/pipe/worker.h"
#include "stages/masks/mask_rendering.h"

namespace {

/// The spot's feather takes the place of the brush's own.
zv_mask_list MakeFeatheredMasks(zv_mask_list masks, float feather) {
  for (zv_mask_ref& mask : masks) {
    const auto* stroke = mask.As<zv_mask_paint>();
    if (!stroke) continue;
    // The stroke can only be read through `As`, so a copy is edited and put in the entry's place.
    zv_mask_paint feathered = *stroke;
    feathered.fFeathered = true;
    // A feather of 0.25 gives a weight of 0.75, and a feather of 0 gives 1.
    for (zv_paint_dab& dab : feathered.fDabs) dab.fCenterWeight = 1 - feather;
    mask = std::move(feathered);
  }
  return masks;
}

}  // namespace

zv_masked_shape::zv_masked_shape(const zv_negative& negative, zv_mask_list masks, dng_memory_allocator& allocator,
                                 uint32_t level)
    : fRenderInfo(negative, nullptr, zv_level_geometry(negative, level)),
      fMasks(std::move(masks)),
      fAllocator(allocator) {
  for (const zv_mask_ref& mask : fMasks) {
    if (const auto* stroke = mask.As<zv_mask_paint>()) fBounds = fBounds | DabRangeBounds(fRenderInfo, *stroke);
  }
}

void zv_masked_shape::WithCoverage(const zv_mask_list& masks, const dng_rect& area, auto use) const {
  zv_pipe_worker worker(0, fAllocator);
  const PlaneView<float> coverage = worker.Scratch32(area, 1).Samples(area)[0];
  RenderCorrectionMask(worker, {fRenderInfo}, masks, {}, area, coverage);
  // The samples lie in the local worker's scratch memory, so `use` must not keep the view.
  use(coverage);
}

void zv_masked_shape::RenderMaskBinary8(PlaneView<uint8_t> mask, const dng_rect& area) const {
  const auto store = [](uint8_t& level, float covered) { level = covered != 0 ? UINT8_MAX : 0; };
  WithCoverage(fMasks, area, [&](auto coverage) { ForEachPixel(SizeOf(area), store, mask, coverage); });
}

void zv_masked_shape::RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float feather) const {
  const auto store = [](uint8_t& level, float covered) {
    // A coverage of 0.001 would round to 0 of 255 and is lifted to 1, so that faint edges still
    // belong to the shape.
    level = std::max<uint8_t>(RoundTo<uint8_t>(covered * UINT8_MAX), covered > 0 ? 1 : 0);
  };
  WithCoverage(MakeFeatheredMasks(fMasks, feather), area,
               [&](auto coverage) { ForEachPixel(SizeOf(area), store, mask, coverage); });
}

void zv_masked_shape::RenderMask32(PlaneView<float> mask, const dng_rect& area, float feather) const {
  // The caller's plane already holds floats, so the coverage is rendered straight into it.
  zv_pipe_worker worker(0, fAllocator);
  RenderCorrectionMask(worker, {fRenderInfo}, MakeFeatheredMasks(fMasks, feather), {}, area, mask);
}

void zv_masked_shape::RetouchClone32(StackView<const float> source, StackView<float> destination, uint32_t planes,
                                     const dng_rect& area, float opacity, float feather) const {
  // Opacity and coverage multiply: 0.5 and 0.5 move the pixel a quarter of the way to the source.
  const auto blend = [opacity](float& x, float from, float covered) { x = Lerp(x, from, opacity * covered); };
  WithCoverage(MakeFeatheredMasks(fMasks, feather), area, [&](auto coverage) {
    for (uint32_t plane = 0; plane < planes; ++plane) {
      ForEachPixel(SizeOf(area), blend, destination[plane], source[plane], coverage);
    }
  });
}
