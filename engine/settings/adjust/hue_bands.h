#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "settings/adjust/setting.h"

struct zv_adjust_params;

struct zv_hue_point {
  double fHue = 0;  ///< Degrees.
  double fValue = 0;
};

/// A closed curve over the hue circle, with a point at the centre of each of a mixer's bands.
struct zv_hue_points : std::array<zv_hue_point, kHueBandCount> {
  bool AnyNonZero() const;
};

/// The eight values of a mixer, each divided by `divisor`.
zv_hue_points MixerHuePoints(std::span<const int32_t, kHueBandCount> values, double divisor);
zv_hue_points MixerHuePoints(const zv_adjust_params& adjust, Setting first, double divisor);

/// From values at red, yellow, green, cyan, blue and magenta.
zv_hue_points SixToEightHuePoints(const std::array<double, 6>& values);

/// Fills the table with equally spaced hues, except that its last `pad` entries repeat its first ones.
void SampleHueCurve(const zv_hue_points& points, std::span<float> table, uint32_t pad);

/// Sets the eight values of a mixer to the weights times `scale`, within its limits.
void ApplyBandWeights(const zv_hue_points& weights, zv_adjust_params& adjust, Setting first, double scale);
