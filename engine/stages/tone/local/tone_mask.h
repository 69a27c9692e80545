#pragma once

#include <memory>

#include "stages/statistics/image_stats.h"

class zv_host;
class zv_negative;
struct zv_level_geometry;
struct zv_params;

/// For each pixel, the stops by which it would move if the picture's range were squeezed flat and its detail kept:
/// positive in dark regions, negative in bright ones, and at most 4.
struct zv_tone_mask {
  std::shared_ptr<const dng_image> fImage;  ///< One float plane.
  /// Of the picture before and after that squeeze, with the same key.
  zv_image_stats fSourceStats;
  zv_image_stats fMaskStats;
  float fMin = 0;
  float fMax = 0;
};

/// The step, in stops, from which a difference counts as an edge and no longer as detail. `strength` is the setting.
double ToneMaskEdgeThreshold(const zv_image_stats& stats, int32_t strength, double floor);

/// Has the negative build the mask that these settings need, unless it keeps it already.
void PrepareToneMask(zv_host& host, const zv_negative& negative, const zv_params& params);

/// The mask on the grid of a render's stages.
zv_tone_mask GetWarpedToneMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                               const zv_level_geometry& level);
