#pragma once

#include "foundation/image/plane_view.h"

class dng_host;

struct zv_guided_filter {
  uint32_t fRadius;
  /// Variations of the guide whose variance is well below this are smoothed over.
  double fEpsilon;
  /// Limits of the result.
  float fMin;
  float fMax;
};

/// Smooths `plane` in place, but keeps the edges that `guide` has: within each window, the result is the linear
/// function of the guide that fits the plane best. Beyond the area, the edge pixels repeat.
void ApplyGuidedFilter(dng_host& host, PlaneView<const float> guide, PlaneView<float> plane, AreaSize size,
                       const zv_guided_filter& filter);
