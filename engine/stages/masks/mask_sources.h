#pragma once

#include <memory>

#include "settings/masks/local_corrections.h"
#include "stages/masks/render_info.h"

class dng_image;
class dng_memory_allocator;
class zv_color_mask_cache;
struct zv_render_pipe_context;

/// All that the masks of one render are drawn from. It does not change, so every thread may use it.
struct zv_mask_sources {
  explicit zv_mask_sources(const zv_render_pipe_context& context);

  dng_memory_allocator& fAllocator;
  zv_local_corrections fCorrections;
  /// The correction whose mask the view shows in place of its effect.
  zv_correction_selection fExcluded;
  zv_local_correction_render_info fRenderInfo;

  /// Both null unless a brush finds edges.
  std::shared_ptr<const zv_color_mask_cache> fColorMaskCache;
  std::shared_ptr<const dng_image> fColorMaskImage;
};
