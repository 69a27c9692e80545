#pragma once

#include <array>

#include "foundation/math/function_1d.h"
#include "settings/adjust/parametric_values.h"

/// The rational map of 0..1 onto itself that sends a given midpoint to 0.5.
class zv_div_map final : public dng_1d_function {
 public:
  explicit zv_div_map(double midpoint = 0.5) : fScale((1 - midpoint) / midpoint) {}

  bool IsIdentity() const override { return fScale == 1; }
  double Evaluate(double x) const override { return x * fScale / (x * fScale + 1 - x); }
  double EvaluateInverse(double y) const override { return y / fScale / (y / fScale + 1 - y); }

 private:
  double fScale;
};

/// The curve of the four region sliders, on linear values.
class zv_curve_parametric final : public dng_1d_function {
 public:
  explicit zv_curve_parametric(const zv_parametric_values& values);

  double Evaluate(double x) const override;

 private:
  /// Each region bends twice, because one cubic cannot flatten it far enough without turning back.
  using Slopes = std::array<double, 2>;

  static Slopes RegionSlopes(double amount);

  Slopes fShadows;
  Slopes fDarks;
  Slopes fLights;
  Slopes fHighlights;
  double fSplit;
  zv_div_map fLow;
  zv_div_map fMiddle;
  zv_div_map fHigh;
};
