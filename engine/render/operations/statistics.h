#pragma once

// Measurements of whole images. An area is first cut to the image's bounds; the mean of nothing is 0.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/core/rect.h"

class dng_host;
class dng_image;
class zv_pipe;

/// The largest sample of an unsigned integer image; 0 for any other.
uint32_t FindMaxValue(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t plane, uint32_t planes);

struct zv_sample_range {
  float fMin;
  float fMax;
};

/// For each plane, with integer samples scaled to 0..1. NaN is passed over.
std::vector<zv_sample_range> GetMinMax32(dng_host& host, const dng_image& image);

/// Measures the tiles that pass this point of a float pipe as GetMinMax32 measures an image. The function that it
/// returns gives the ranges once the pipe has run, as long as the pipe stands.
std::function<std::vector<zv_sample_range>()> AppendStage_MinMax32(zv_pipe& pipe, uint32_t planes);

/// The largest sample of all planes, and at least 0.
float MaxValueReal32(dng_host& host, const dng_image& image);

/// Of a 16-bit or float image, in its own units.
double ImagePlaneMean(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t plane);

// The rest look at the first plane of a 16-bit image.

struct zv_white_level_search {
  uint32_t fMinimum = 0;
  uint32_t fMaximum = 0;  ///< Samples above it are not counted.
  double fFraction = 0.0;
  uint32_t fMaximumDrop = 0;  ///< Below the highest level that occurs.
};

/// The highest level that more than the fraction of all pixels reach: that at which the sensor clips.
uint32_t EstimateWhiteLevel(dng_host& host, const dng_image& image, const dng_rect& area,
                            const zv_white_level_search& search);

/// Indexed by 2 * (row & 1) + (column & 1).
std::array<double, 4> BayerPhaseMeans(dng_host& host, const dng_image& image, const dng_rect& area);

std::vector<double> RowMeans(dng_host& host, const dng_image& image, const dng_rect& area);

/// Row means that stray pixels cannot sway: samples are first limited to within `halfWindow` of the area's median.
/// `spread` then scales how far each row lies from the mean of all.
std::vector<double> ClippedRowMeans(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t maximumLevel,
                                    uint32_t halfWindow, double spread);
