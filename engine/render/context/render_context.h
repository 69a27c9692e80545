#pragma once

#include <memory>

#include "render/context/level_geometry.h"

class zv_host;
class zv_negative;
class zv_pipe;
struct zv_mask_sources;
struct zv_params;

/// What a function that appends stages to a render may need. It lives only while the pipe is being built, so a stage
/// copies what it uses later; only the negative outlives the runs.
struct zv_render_pipe_context {
  zv_render_pipe_context(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_params& params,
                         const zv_level_geometry& level)
      : fHost(host), fPipe(pipe), fNegative(negative), fParams(params), fLevel(level) {}

  zv_host& fHost;
  zv_pipe& fPipe;
  const zv_negative& fNegative;
  /// In a render, the switches have been resolved and the look flattened into the adjustments.
  const zv_params& fParams;
  const zv_level_geometry& fLevel;
  /// Shared by all stages of the pipe, and made where one first asks: MaskSourcesOf (stages/masks/mask_sources.h).
  mutable std::shared_ptr<const zv_mask_sources> fMaskSources;
};
