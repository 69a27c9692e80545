#pragma once

// The brightness of each pixel's surroundings, by which fill light lifts whole shadows: one plane of 16 bits, stretched
// over the picture's own range and sRGB-encoded. The negative keeps it for as long as the spots stay the same.

#include <memory>

class dng_image;
class zv_host;
class zv_negative;
struct zv_level_geometry;
struct zv_params;

void PrepareFillLightCache(zv_host& host, const zv_negative& negative, const zv_params& params);

std::shared_ptr<const dng_image> GetWarpedFillLightCacheImage(zv_host& host, const zv_negative& negative,
                                                              const zv_params& params, const zv_level_geometry& level);
