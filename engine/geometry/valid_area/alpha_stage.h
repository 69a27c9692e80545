#pragma once

#include <cstdint>

#include "foundation/core/point.h"

struct zv_render_pipe_context;

struct zv_alpha_options {
  bool fForce = false;  ///< Adds the plane even where all is opaque.
  bool fFloat = false;  ///< Works in floats, which keeps over-range colours, instead of 16 bits.
};

/// Adds an alpha plane after the colour planes if some of the output has no picture behind it: beyond the picture's
/// edge, uncovered by a warp, or transparent in the file. Returns whether it did. It goes before the enlargement.
///
/// `outSize` is the size that is delivered, and `normSize` the one to which the level's four matrices lead.
bool AppendStage_TransparencyAlpha(const zv_render_pipe_context& context, dng_point outSize, dng_point normSize,
                                   uint32_t colorPlanes, const zv_alpha_options& options = {});
