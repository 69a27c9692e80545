#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/point.h"

class dng_image;
class zv_host;
class zv_negative;
class zv_warp_mapping;
struct zv_params;

/// The colour under the centre of a dab, in encoded Lab, and by how much a difference from it is multiplied.
struct zv_color_sample {
  std::array<float, 3> fMean = {0.5f, 0.5f, 0.5f};
  std::array<float, 3> fSpread = {8, 16, 16};
};

/// Remembers the colours that the dabs of edge-finding brushes have picked up. Serves any number of threads.
class zv_color_mask_cache {
 public:
  zv_color_mask_cache(zv_host& host, const zv_negative& negative, const zv_params& params);
  ~zv_color_mask_cache();

  /// For a dab in the coordinates of masks.
  zv_color_sample GetSample(dng_point_real64 center, double radius) const;

 private:
  struct Level {
    std::shared_ptr<const dng_image> fImage;
    std::unique_ptr<const zv_warp_mapping> fMapping;
  };

  zv_color_sample ComputeSample(dng_point_real64 center, double radius) const;

  std::vector<Level> fLevels;
  mutable std::mutex fMutex;
  mutable std::map<std::array<double, 3>, zv_color_sample> fSamples;
};

/// The negative keeps the cache for the next render if the view uses caches.
std::shared_ptr<const zv_color_mask_cache> GetColorMaskCache(zv_host& host, const zv_negative& negative,
                                                             const zv_params& params);
