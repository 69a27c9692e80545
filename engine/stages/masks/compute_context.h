#pragma once

#include "settings/masks/range_mask.h"

class dng_image;
class zv_color_mask_cache;
class zv_local_correction_render_info;

/// What masks are drawn from; it owns nothing. Without the two colour inputs brushes find no edges, and without its map
/// a range mask has no effect.
struct zv_mask_compute_context {
  const zv_local_correction_render_info& fRenderInfo;
  const zv_color_mask_cache* fColorMaskCache = nullptr;
  const dng_image* fColorMaskImage = nullptr;
  /// The range-mask map, normalised by the picture's own statistics and by those of the settings.
  const dng_image* fImageStatisticsMap = nullptr;
  const dng_image* fStoredStatisticsMap = nullptr;
  dng_fingerprint fMapsDigest = {};  ///< Identifies the pixels of both.

  /// Null unless the range mask is in effect.
  const dng_image* MapFor(const zv_range_mask& range) const {
    if (range.IsNeutral()) return nullptr;
    return range.fVersion == RangeMaskVersion::kImageStatistics ? fImageStatisticsMap : fStoredStatisticsMap;
  }
};
