#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/core/rect.h"
#include "render/stages/nonlinear.h"

class zv_pipe;
class zv_warp_transform;

struct zv_warp_stage_options {
  /// Maps all planes alike, even through a warp that tells them apart.
  bool fSinglePass = false;
  /// The black levels with which to filter in the square-root encoding; without them, samples are filtered as they are.
  std::optional<zv_nonlinear_options> fEncoding = {};
};

/// Resamples through a transform whose pixel mapping has been prepared with estimates. `srcBounds` are the source
/// pixels that exist.
void AppendStage_Warp(zv_pipe& pipe, std::unique_ptr<zv_warp_transform> transform, const dng_rect& srcBounds,
                      uint32_t planes, const zv_warp_stage_options& options = {});
