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

/// Whether the filter leaves `src` as it is.
bool LeavesLuminance(const zv_luminance_filter_params& params, PlaneView<float> localAmounts);

// The filter in two parts, the first of which its smoothing and the coarser level leave alone, so that a tile may keep
// what the first finds for the next render.

/// The edge codes over `area`, in the worker's scratch, and in `dst` the plane smoothed along the edges; where there is
/// no coarser level, with the flat parts a mean of their surroundings.
template <typename T>
zv_tile_plane<int16_t> SmoothAlongEdges(zv_pipe_worker& worker, const zv_tile_plane<T>& src,
                                        const zv_tile_plane<T>& dst, const dng_rect& area,
                                        const zv_luminance_filter_params& params, bool hasCoarser);

/// Makes the flat parts of `dst` the coarser level's, and mixes `src` back in as the smoothing says.
template <typename T>
void FinishLuminanceFilter(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const zv_tile_plane<T>& dst,
                           const zv_tile_plane<int16_t>& edges, const dng_rect& area,
                           const zv_luminance_filter_params& params, PlaneView<T> coarser,
                           PlaneView<float> localAmounts);
