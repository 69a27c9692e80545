/*
 * Builds, smooths and inverts the curves that place grid nodes, in integers where 32768 is 1. A
 * curve has 256 entries, an inverse 1025, and `Resample` bridges the two so that `HuxInvertCurve`
 * can search a rising list.
 */
#include "color/optimized/spacing_curve.h"

#include <algorithm>

#include "color/routines/samples.h"

namespace {

constexpr int32_t kLast = UINT8_MAX, kOne = kHuxOne16;
constexpr int32_t kIntervals = std::tuple_size_v<HuxInverseCurve> - 1, kStep = kOne / kIntervals;

/// The curve at the inputs of an inverse, and never falling.
std::array<int32_t, kIntervals + 1> Resample(const HuxSpacingCurve& curve) {
  std::array<int32_t, kIntervals + 1> points;
  int32_t highest = 0;
  for (int32_t i = 0; i <= kIntervals; ++i) {
    // Input 16384 falls at 127.5, halfway between entries 127 and 128. The last input falls on
    // entry 255 exactly, so its neighbour is pinned.
    const int32_t position = i * kStep * kLast, low = curve[position / kOne];
    const int32_t high = curve[std::min(position / kOne + 1, kLast)];
    points[i] = highest = std::max(highest, low + (((high - low) * (position % kOne) + kOne / 2) >> 15));
  }
  return points;
}

}  // namespace

HuxSpacingCurve HuxIdentityCurve() {
  HuxSpacingCurve curve;
  for (int32_t i = 0; i <= kLast; ++i) curve[i] = Widen8To15(i);
  return curve;
}

bool HuxCurveIsMonotone(const HuxSpacingCurve& curve) { return std::ranges::is_sorted(curve); }

HuxSpacingCurve HuxSmoothCurve(const HuxSpacingCurve& curve, int32_t strength) {
  // The slope of the identity, 32768 / 255, rounded up. A strength of 2 thus allows steps of 64 to
  // 258.
  constexpr int32_t kUnitSlope = 129;
  const int32_t least = kUnitSlope / strength, most = kUnitSlope * strength;

  std::array<int32_t, kLast + 1> forward, backward;
  forward[0] = 0;
  for (int32_t i = 1; i <= kLast; ++i) {
    // Besides the step from its neighbour, each value is held where the far end can still be
    // reached. The backward pass does the same from the top, and averaging the two favours neither
    // direction.
    const int32_t held = std::min<int32_t>({curve[i], forward[i - 1] + most, kOne - least * (kLast - i)});
    forward[i] = std::max({held, forward[i - 1] + least, kOne - most * (kLast - i)});
  }
  backward[kLast] = kOne;
  for (int32_t i = kLast - 1; i >= 0; --i) {
    const int32_t held = std::min<int32_t>({curve[i], backward[i + 1] - least, most * i});
    backward[i] = std::max({held, backward[i + 1] - most, least * i});
  }

  HuxSpacingCurve smooth;
  for (int32_t i = 0; i <= kLast; ++i) smooth[i] = (forward[i] + backward[i]) / 2;
  return smooth;
}

HuxInverseCurve HuxInvertCurve(const HuxSpacingCurve& curve) {
  const auto points = Resample(curve);
  HuxInverseCurve inverse;
  for (int32_t j = 0; j <= kIntervals; ++j) {
    const int32_t target = j * kStep;
    const auto above = static_cast<int32_t>(std::ranges::upper_bound(points, target) - points.begin());
    if (above == 0 || above > kIntervals) {
      inverse[j] = above == 0 ? 0 : kOne;
    } else {
      const int32_t low = points[above - 1], rise = points[above] - low;
      // `rise` is above 0, as `upper_bound` found a point beyond the target. With points 9 and 10
      // at 300 and 340, target 320 gives 288 + 16 = 304.
      inverse[j] = (above - 1) * kStep + (kStep * (target - low) + rise / 2) / rise;
    }
  }
  return inverse;
}

uint16_t HuxInverseAt(const HuxInverseCurve& inverse, uint16_t value) {
  const int32_t index = Pin15(value) / kStep, fraction = Pin15(value) % kStep;
  // At 32768 the index is the last entry, so this return also keeps `index + 1` within the array.
  if (fraction == 0) return inverse[index];
  return inverse[index] + (fraction * (inverse[index + 1] - inverse[index]) + kStep / 2) / kStep;
}
