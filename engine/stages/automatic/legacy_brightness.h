#pragma once

#include <vector>

// How much a picture is to be brightened under the processes before 2012, once its black and white have been set.

struct zv_level_count {
  double fLevel;  ///< Linear, 0..1.
  double fCount;
};

/// A histogram of all pixels, by rising level.
using zv_level_counts = std::vector<zv_level_count>;

struct zv_legacy_brightness {
  double fStops = 0;
  double fFill = 0;  ///< 0..2.
};

/// In stops, from how far the brighter tones lie below white.
double RoughLegacyBrightness(const zv_level_counts& luminance);

/// Compares highlights and shadows with those of an ideal picture, and stops short of washing out any channel.
zv_legacy_brightness LegacyBrightnessAndFill(const zv_level_counts& red, const zv_level_counts& green,
                                             const zv_level_counts& luminance);
