/*
 * Builds a tone curve from four region sliders and three split points. The constructor turns these
 * into slopes and maps once; Evaluate then bends each side of the midtone split by shadows or
 * highlights, and the whole result by darks and lights.
 */
#include "settings/adjust/parametric_curve.h"

#include <algorithm>

#include "foundation/color/gamma.h"

namespace {

/// The three split points, encoded as sRGB: in order, within 0.1..0.9 and at least 0.1 apart.
std::array<double, 3> SpreadSplits(const zv_parametric_values& values) {
  std::array splits = {values.fShadowSplit * 0.01, values.fMidtoneSplit * 0.01, values.fHighlightSplit * 0.01};
  std::ranges::sort(splits);
  auto [low, middle, high] = splits;
  // After sorting this means all three are equal; spreading them keeps the division for `center`
  // away from zero.
  if (high <= low) low = middle - 0.1, high = middle + 0.1;

  const double start = std::min(low, 0.1);
  const double scale = 0.8 / (std::max(high, 0.9) - start);
  double first = (low - start) * scale + 0.1;
  double last = (high - start) * scale + 0.1;
  if (last - first < 0.2) {
    // Shrinks the room for `first` to 0.1..0.7, so that `last` stays within 0.9. Splits 0.45, 0.5,
    // 0.55 become 0.4, 0.5, 0.6.
    first = (first - 0.1) * (0.8 - 0.2) / (0.8 - (last - first)) + 0.1;
    last = first + 0.2;
  }
  const double center = (last - first) * (middle - low) / (high - low) + first;
  return {first, std::max(first + 0.1, std::min(center, last - 0.1)), last};
}

/// The cubic through (0, 0) and (1, 1) with those slopes there.
double Bend(double t, double startSlope, double endSlope) {
  return t * (((3 - endSlope - startSlope) * t + startSlope) * (1 - t) + t * t);
}

double BendTwice(double x, const zv_div_map& map, const std::array<double, 2>& start,
                 const std::array<double, 2>& end) {
  // The map puts the region's split at 0.5 for the bends, and its inverse undoes that.
  return map.EvaluateInverse(Bend(Bend(map.Evaluate(x), start[0], end[0]), start[1], end[1]));
}

}  // namespace

zv_curve_parametric::Slopes zv_curve_parametric::RegionSlopes(double amount) {
  const auto slope = [](double percent) {
    const double u = percent / 100;
    return (0.5 * u + 1.5) * u + 1;
  };
  if (amount >= 0) return {slope(amount), 1};
  if (amount >= -50) return {slope(amount * 90 / 50), 1};
  // Meets the branch above at -50, where the slopes are 0.055 and 1; at -100 both reach 0.
  return {slope((amount + 50) / 5 - 90), slope(2 * (amount + 50))};
}

// Lights and highlights are negated because they set the slope at the upper end, where a steeper
// slope darkens.
zv_curve_parametric::zv_curve_parametric(const zv_parametric_values& values)
    : fShadows(RegionSlopes(values.fShadows)),
      fDarks(RegionSlopes(values.fDarks)),
      fLights(RegionSlopes(-values.fLights)),
      fHighlights(RegionSlopes(-values.fHighlights)) {
  const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
  const auto [low, middle, high] = SpreadSplits(values);
  fSplit = gamma.EvaluateInverse(middle);
  fLow = zv_div_map(gamma.EvaluateInverse(low) / fSplit);
  fMiddle = zv_div_map(fSplit);
  fHigh = zv_div_map((gamma.EvaluateInverse(high) - fSplit) / (1 - fSplit));
}

double zv_curve_parametric::Evaluate(double x) const {
  // Slope 1 towards the split on both sides lets the halves join smoothly.
  constexpr Slopes kStraight = {1, 1};
  const double y = x < fSplit
                       ? BendTwice(x / fSplit, fLow, fShadows, kStraight) * fSplit
                       : BendTwice((x - fSplit) / (1 - fSplit), fHigh, kStraight, fHighlights) * (1 - fSplit) + fSplit;
  return BendTwice(y, fMiddle, fDarks, fLights);
}
