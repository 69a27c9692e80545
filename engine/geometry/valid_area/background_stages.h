#pragma once

#include <cstdint>

#include "foundation/core/point.h"

class zv_pipe;

// Stages that put a picture whose last plane is its alpha in front of a background. They work in 16 bits.

/// Grey and white squares of 2^cellShift pixels, one of which has its corner at `origin`. Drops the alpha plane.
void AppendStage_Checkerboard(zv_pipe& pipe, uint32_t colorPlanes, int32_t cellShift, dng_point origin);

struct zv_matte_options {
  uint16_t fLevel = 0;
  bool fOnlyTransparent = false;  ///< Pixels that are partly transparent keep their colour.
  bool fNonlinear = false;        ///< Mixes in the square-root encoding.
  bool fKeepAlpha = false;
};

void AppendStage_SolidMatte(zv_pipe& pipe, uint32_t colorPlanes, const zv_matte_options& options);
