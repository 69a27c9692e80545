/*
 * Gives a stage the masks of the values that it honours. The constructor keeps the values that
 * some correction uses and fetches the sources only if any remain, so `UsesValue` must be asked
 * before the sources are touched. `RenderMask` lends scratch to `ComputeMaskPlane`, which fills
 * constant areas itself and leaves the rest to the sources.
 */
#include "stages/masks/local_stage.h"

#include <algorithm>

#include "render/context/render_context.h"
#include "settings/params.h"
#include "stages/masks/mask_rendering.h"
#include "stages/masks/mask_sources.h"

zv_stage_local_correction::zv_stage_local_correction(const zv_render_pipe_context& context,
                                                     const zv_stage_traits& traits,
                                                     std::initializer_list<LocalValue> values)
    : zv_pipe_stage(traits), fValues(values) {
  const zv_local_corrections& corrections = context.fParams.LocalCorrections();
  if (!corrections.HasEffect()) return;
  std::copy_if(values.begin(), values.end(), std::back_inserter(fUsedValues),
               [&](LocalValue value) { return corrections.UsesValue(value); });
  if (!fUsedValues.empty()) fSources = MaskSourcesOf(context);
}

void zv_stage_local_correction::AddDirtyAreas(std::vector<dng_rect>& areas, const zv_change_record& changes) const {
  MapDirtyAreas(areas);
  // Goes through all honoured values, not just the used ones, since a value that no correction
  // uses any more can still have changed areas.
  for (const LocalValue value : fValues) {
    const auto index = static_cast<size_t>(value);
    if (index >= changes.fLocalAreas.size()) continue;
    areas.insert(areas.end(), changes.fLocalAreas[index].begin(), changes.fLocalAreas[index].end());
  }
}

bool zv_stage_local_correction::UsesValue(LocalValue value) const {
  return std::find(fUsedValues.begin(), fUsedValues.end(), value) != fUsedValues.end();
}

PlaneView<float> zv_stage_local_correction::RenderMask(zv_pipe_worker& worker, const dng_rect& area,
                                                       LocalValue value) const {
  if (!UsesValue(value)) return {};
  zv_pipe_buffer_32 mask = worker.Scratch32(area, 1);
  return ComputeMaskPlane(worker, mask, 0, area, value) ? mask.Samples(area)[0] : PlaneView<float>();
}

bool zv_stage_local_correction::ComputeMaskPlane(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, uint32_t plane,
                                                 const dng_rect& area, LocalValue value) const {
  if (!UsesValue(value)) return false;
  const PlaneView<float> mask = buffer.Samples(area)[plane];
  const std::optional<float> constant = fSources->ConstantValueOver(value, area);
  if (!constant) return fSources->RenderValueMask(worker, value, area, mask);
  // Nothing is written for 0, so the caller must look at the result before it reads the plane.
  if (*constant == 0) return false;
  FillMask(mask, area, *constant);
  return true;
}
