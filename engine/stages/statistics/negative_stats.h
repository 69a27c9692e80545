#pragma once

// Statistics of a negative, taken from its small levels with the floor zv_negative::FlareForLog.

#include <cstdint>
#include <memory>

#include "stages/statistics/deferred_stats.h"
#include "stages/statistics/image_stats.h"

class zv_host;
class zv_negative;
struct zv_params;

/// One float plane: the logarithm of the level's grey, under a D50 white.
std::unique_ptr<dng_image> BuildGrayLogImage(zv_host& host, const zv_negative& negative, uint32_t level);
zv_image_stats BuildGrayLogStats(zv_host& host, const zv_negative& negative, uint32_t level,
                                 const zv_image_stats_options& options = {});

// The negative keeps these for later calls.

/// Of the grey.
zv_image_stats GetStatsSummary(zv_host& host, const zv_negative& negative);
/// Of the camera's channels, before white balance.
zv_color_image_stats GetColorStats(zv_host& host, const zv_negative& negative);
/// Makes the two above side by side, where neither has been made yet.
void PrepareStatsSummaries(zv_host& host, const zv_negative& negative);
/// Of the luminance that reaches the exposure stage of a render with these settings.
zv_image_stats GetImageStatsPostToneMap(zv_host& host, const zv_negative& negative, const zv_params& params);
/// The same, measured once something reads them. The host and the negative must outlive every copy that may be read.
zv_deferred_stats DeferImageStatsPostToneMap(zv_host& host, const zv_negative& negative, const zv_params& params);
