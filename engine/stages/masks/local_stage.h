#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "render/pipe/stage.h"
#include "settings/masks/local_corrections.h"

struct zv_mask_sources;
struct zv_render_pipe_context;

/// The base of every stage whose effect brushes and gradients can vary:
///
///   if (const PlaneView<float> amount = RenderMask(worker, area, LocalValue::kDehaze)) { ...with it... }
///
/// A mask holds, for each pixel, what all corrections together make of one value.
class zv_stage_local_correction : public zv_pipe_stage {
 public:
  /// `values` are those that the stage honours.
  zv_stage_local_correction(const zv_render_pipe_context& context, const zv_stage_traits& traits,
                            std::initializer_list<LocalValue> values);

  void AddDirtyAreas(std::vector<dng_rect>& areas, const zv_change_record& changes) const override;

 protected:
  /// Whether some correction sets the value, which must be one that the stage honours.
  bool UsesValue(LocalValue value) const;

  /// The mask, in the worker's scratch; null where no correction reaches the area.
  PlaneView<float> RenderMask(zv_pipe_worker& worker, const dng_rect& area, LocalValue value) const;

  /// The same into a plane of the caller's. After false, the plane's content is not defined.
  bool ComputeMaskPlane(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, uint32_t plane, const dng_rect& area,
                        LocalValue value) const;

 private:
  std::vector<LocalValue> fValues;
  std::vector<LocalValue> fUsedValues;
  std::shared_ptr<const zv_mask_sources> fSources;  ///< Null while no value is used.
};
