#pragma once

#include "stages/detail/tile_plane.h"

/// Local sharpness takes sharpening away down to this value, and blurs below it.
inline constexpr float kBlurringSharpness = -0.5f;

/// Where the local sharpness asks for a blur, sets `dst` to the mean of `src` over a disc; other samples stay. The
/// disc's radius tends to `maxRadius`, which `src` needs as its margin. The views start at the corner of `area`.
void LocalSharpnessDiscBlur16(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& src,
                              PlaneView<const float> sharpness, PlaneView<int16_t> dst, const dng_rect& area,
                              float maxRadius);
