#pragma once

#include <cstdint>

#include "foundation/core/rect.h"

class zv_pipe;

/// Enlarges about (0, 0) without filtering, in 16 bits: each pixel copies the one under its centre, or the nearest
/// within `srcRect`.
void AppendStage_Zoom(zv_pipe& pipe, dng_point_real64 factors, const dng_rect& srcRect, uint32_t planes);
