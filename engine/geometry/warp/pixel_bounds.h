#pragma once

#include "foundation/core/rect.h"
#include "kernels/geometry/warp.h"

/// The centres of a rectangle's first and last pixels.
inline WarpBounds PixelCentresOf(const dng_rect& rect) {
  return {{float(rect.t), float(rect.l)}, {float(rect.b - 1), float(rect.r - 1)}};
}
