/*
 * Finds the points of an outline whose samples lie unusually far from the median of their plane.
 * The limit grows with the median distance from that median, so a few extreme samples barely shift
 * either figure. The samples of one point are spread over the planes, and one outlying plane is
 * enough to mark the point.
 */
#include "stages/retouch/outline_outliers.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"

namespace {

/// In median absolute deviations; grain and gentle shading stay well within it.
constexpr float kDeviations = 8;
/// In stops. An outline that is flat but for rounding would otherwise have every sample stand out.
constexpr float kLeastReach = 3;

// Reorders the vector it is given, which must not be empty. An even count yields the upper of the
// two middle values: 1, 2, 3, 4 gives 3.
float Median(std::vector<float>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::ranges::nth_element(values, middle);
  return *middle;
}

}  // namespace

zv_outline_limits FindOutlineLimits(std::span<const float> samples, uint32_t planes) {
  Require(planes > 0 && samples.size() % planes == 0 && !samples.empty());
  const size_t count = samples.size() / planes;
  zv_outline_limits limits;
  std::vector<float> values;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const auto own = samples.subspan(plane * count, count);
    values.assign(own.begin(), own.end());
    const float middle = Median(values);
    for (float& value : values) value = std::abs(value - middle);
    limits.fMiddle.push_back(middle);
    // `values` now holds distances from the median. A median distance of 0.5 allows 4 stops; one
    // of 0.25 would allow 2 and is raised to 3.
    limits.fReach.push_back(std::max(kDeviations * Median(values), kLeastReach));
  }
  return limits;
}

std::vector<uint8_t> FindOutlineOutliers(std::span<const float> samples, uint32_t planes) {
  const zv_outline_limits limits = FindOutlineLimits(samples, planes);
  const size_t count = samples.size() / planes;
  std::vector<uint8_t> outliers(count);
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (size_t index = 0; index < count; ++index) {
      outliers[index] |= limits.StandsOut(plane, samples[plane * count + index]) ? 1 : 0;
    }
  }
  return outliers;
}
