#pragma once

#include "stages/detail/tile_plane.h"

/// For one level of the luminance pyramid. Differences are in 16-bit levels, whatever the type of the samples.
struct zv_luminance_filter_params {
  float fStrongEdge = 0;
  float fWeakEdge = 0;
  float fRangeCoef = 0;  ///< Negative: the factor of a squared difference in the exponent of its weight.
  float fSmoothing = 1;  ///< The share of the filtered plane in the result, 0..1.
  bool fFast = false;    ///< Takes edges and their directions as they are first found.

  /// What the filter reads on every side.
  int32_t Margin() const { return fFast ? 4 : 15; }
};

/// Smooths edges along their direction. Flat parts become `coarser`, the enlarged result of the next level, or where
/// that is null a mean of their surroundings. `localAmounts`, unless null, vary the smoothing.
/// The views start at the corner of `area`. For signed 16-bit samples and for floats.
template <typename T>
void EdgeAwareLuminanceFilter(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const zv_tile_plane<T>& dst,
                              const dng_rect& area, const zv_luminance_filter_params& params, PlaneView<T> coarser,
                              PlaneView<float> localAmounts);
