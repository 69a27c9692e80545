#pragma once

#include <cstdint>

#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"

class dng_host;
class dng_image;

/// What stretches the map that range masks read over all of 0..1: first in RGB, then in Lab.
struct zv_range_map_stats {
  zv_range_map_stats();

  dng_vector_3 fRGBMin{0, 0, 0};
  dng_vector_3 fRGBMax{1, 1, 1};
  dng_vector_3 fLabMin{0, 0, 0};
  dng_vector_3 fLabMax{1, 1, 1};
  /// Equalises the stretched lightness.
  dng_piecewise_linear fLuminanceMap;
  /// False for a flat map, where no plane had a range and every one kept the limits 0 and 1. A plane that is constant
  /// alone, such as a and b of a grey picture, keeps those limits and leaves this true.
  bool fSpans = true;
};

/// These send the plane's lower limit to 0 and its upper one to 1.
dng_piecewise_linear MakeRGBNormalizeCurve(const zv_range_map_stats& stats, uint32_t plane);
dng_piecewise_linear MakeLabNormalizeCurve(const zv_range_map_stats& stats, uint32_t plane);

/// Measures a plain map: three float planes of a small level. `floor` is the negative's.
zv_range_map_stats BuildRangeMapStats(dng_host& host, const dng_image& map, double floor);

/// The luminance map that goes with limits which are already known.
dng_piecewise_linear BuildLuminanceCurve(dng_host& host, const zv_range_map_stats& limits, const dng_image& map);
