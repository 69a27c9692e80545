#pragma once

#include <array>
#include <cstdint>

class dng_image;

struct zv_image_stats_options {
  double fPower = 1;             ///< The exponent of `fPowerMean`.
  bool fCenterWeighted = false;  ///< Weights that mean toward the middle of the sorted values.
  uint32_t fPlane = 0;
  bool fFastOnly = false;  ///< Leaves out `fKey`, and all from `fEndWeight` to `fSpread`.
};

/// Measurements of one plane of values log2(linear + floor), in those units unless a comment says otherwise.
struct zv_image_stats {
  /// Of a float image. It sorts every pixel, so the image should be small.
  static zv_image_stats Build(const dng_image& image, double floor, const zv_image_stats_options& options = {});

  /// Adds to the mean, the key and all order statistics but the median of the range.
  void Shift(double stops);

  /// The linear level that stands for middle grey in a picture that leans so far to the dark or the light.
  double MidGrayTarget() const;

  // Of all values. A name such as P0_01 is a percentile: 0.01 %.

  double fMean = 0;
  double fNegativeMean = 0;  ///< With the values above 0 taken as 0.
  double fKey = 0;           ///< The level whose sRGB encoding is the mean one of the range.
  double fMin = 0;
  double fP0_01 = 0;
  double fP0_5 = 0;
  double fP1 = 0;
  double fMedian = 0;
  double fP99 = 0;
  double fP99_5 = 0;
  double fP99_99 = 0;
  double fMax = 0;

  // Of the range: what is left without the values near the floor and without clipped highlights.

  double fRangeMin = 0;
  double fRangeP0_01 = 0;
  double fRangeP0_1 = 0;
  double fRangeP0_5 = 0;
  double fRangeP1 = 0;
  double fRangeP99 = 0;
  double fRangeP99_5 = 0;
  double fRangeP99_9 = 0;
  double fRangeP99_99 = 0;
  double fRangeMax = 0;
  double fRangeMean = 0;
  double fRangeMedian = 0;
  double fRangeStdDev = 0;
  double fRangeVariance = 0;
  double fRangeSkewness = 0;  ///< 0 without variance, as is the kurtosis.
  double fRangeKurtosis = 0;

  double fEndWeight = 0;       ///< The share of the gamma-encoded histogram that lies toward its ends.
  double fGammaMean = 0;       ///< Of the linear values to the power 1 / 2.2.
  double fPowerMean = 0;       ///< Linear, of the range.
  double fSpread = 0;          ///< From 0, when all values are near the mean, to 1.
  double fFloor = 1.0 / 4096;  ///< The one that was used, but only after a fast build.
};

/// One record for each of the camera's channels.
struct zv_color_image_stats {
  uint32_t fPlanes = 0;
  std::array<zv_image_stats, 4> fStats;
};
