#pragma once

#include <memory>

#include "settings/masks/local_corrections.h"
#include "stages/masks/compute_context.h"
#include "stages/masks/render_info.h"

class dng_image;
class zv_color_mask_cache;
class zv_pipe_worker;
struct zv_render_pipe_context;

/// All that the masks of one render are drawn from. It does not change, so every thread may use it.
struct zv_mask_sources {
  explicit zv_mask_sources(const zv_render_pipe_context& context);

  zv_mask_compute_context ComputeContext() const;

  /// What the corrections together make of a value, where that is known to be the same all over the area.
  std::optional<float> ConstantValueOver(LocalValue slot, const dng_rect& area) const;

  /// Writes all of `dst` with the same for each pixel. False when no correction reaches the area, which leaves zeros.
  bool RenderValueMask(zv_pipe_worker& worker, LocalValue slot, const dng_rect& area, PlaneView<float> dst) const;

  zv_local_corrections fCorrections;
  /// The correction whose mask the view shows in place of its effect.
  zv_correction_selection fExcluded;
  zv_local_correction_render_info fRenderInfo;

  /// Both null unless a brush finds edges.
  std::shared_ptr<const zv_color_mask_cache> fColorMaskCache;
  std::shared_ptr<const dng_image> fColorMaskImage;
};
