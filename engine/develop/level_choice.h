#pragma once

#include "render/context/level_geometry.h"

struct zv_render_request;

/// Chooses the level that a render reads, and the transforms from there to the output. `params` is the render's own
/// copy: it becomes a fast render if no level is small enough, and a full-size render that moves to a smaller level
/// keeps its quality.
zv_level_geometry SetupLevelGeometry(const zv_negative& negative, zv_params& params, const zv_render_request& request);
