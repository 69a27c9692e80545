#pragma once

#include <array>

#include "kernels/curve_view.h"
#include "settings/adjust/hue_bands.h"

/// A curve over the hue circle, sampled for the kernels at every fifth degree.
struct zv_hue_table {
  static constexpr uint32_t kIntervals = 72;
  /// Hue wraps, so the table repeats its first entries at the end.
  static constexpr uint32_t kRepeated = 2;

  explicit zv_hue_table(const zv_hue_points& points) { SampleHueCurve(points, fSamples, kRepeated); }

  CurveView View() const { return {fSamples.data(), kIntervals}; }

  std::array<float, kIntervals + kRepeated> fSamples;
};
