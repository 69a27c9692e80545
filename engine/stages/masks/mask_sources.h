#pragma once

#include <map>
#include <memory>

#include "render/context/source_images.h"
#include "settings/masks/local_corrections.h"
#include "stages/masks/composite_tree.h"
#include "stages/masks/compute_context.h"
#include "stages/masks/render_info.h"

struct zv_render_pipe_context;

/// Some corrections, and all that their masks are drawn from in one render. It does not change, so every thread may use
/// it.
struct zv_mask_sources : dng_uncopyable {
  zv_mask_sources(const zv_render_pipe_context& context, zv_local_corrections corrections,
                  const zv_correction_selection& excluded);

  /// What the corrections together make of a value, where that is known to be the same all over the area.
  std::optional<float> ConstantValueOver(LocalValue slot, const dng_rect& area) const;

  /// Writes all of `dst` with the same for each pixel. False when no correction reaches the area, which leaves zeros.
  bool RenderValueMask(zv_pipe_worker& worker, LocalValue slot, const dng_rect& area, PlaneView<float> dst) const;

  const zv_local_corrections fCorrections;
  /// The correction whose mask the view shows in place of its effect.
  const zv_correction_selection fExcluded;
  const zv_local_correction_render_info fRenderInfo;

 private:
  void BuildTrees(const std::shared_ptr<zv_holder_cache>& cache);

  // Each is null unless a correction needs it.
  std::shared_ptr<const zv_color_mask_cache> fColorMaskCache;
  std::shared_ptr<const dng_image> fColorMaskImage;
  zv_level_image fImageStatisticsMap;
  zv_level_image fStoredStatisticsMap;

  const zv_mask_compute_context fContext;
  std::map<LocalValue, zv_composite_cache_tree> fTrees;  ///< Empty unless the render uses the mask cache.
};

/// What the masks of the local corrections are drawn from, shared by all stages of the context's pipe; null when no
/// correction has an effect.
const std::shared_ptr<const zv_mask_sources>& MaskSourcesOf(const zv_render_pipe_context& context);
