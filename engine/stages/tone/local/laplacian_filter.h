#pragma once

#include <functional>
#include <memory>

#include "stages/statistics/image_stats.h"
#include "stages/tone/remap.h"

class dng_host;

struct zv_filtered_image {
  std::shared_ptr<dng_image> fImage;
  /// Both of the same small level of the pyramid.
  zv_image_stats fSourceStats;
  zv_image_stats fFilteredStats;
};

/// Chooses the filter once the picture has been measured. It sees only the figures of a fast measure: the order
/// statistics and the range.
using zv_filter_chooser = std::function<zv_laplacian_filter_params(const zv_image_stats& sourceStats)>;

/// The local Laplacian filter, which treats edges and detail apart without leaving haloes. The image is one float plane
/// of log2(linear + floor), which the filter reads without copying it.
zv_filtered_image BuildLaplacianWithLevelStats(dng_host& host, std::shared_ptr<dng_image> image, double floor,
                                               const zv_filter_chooser& chooseFilter);
