/*
 * Fills one half of a symmetric Gaussian kernel, centre first, and returns the largest distance
 * whose tap is not zero. The fixed-point version does the work, and the float one rescales its
 * taps.
 */
#include "render/resample/gaussian_taps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"

namespace {

constexpr int16_t kOne = 1 << 14;
constexpr int32_t kStepsPerPixel = 10;

}  // namespace

uint32_t BuildGaussianKernel16(std::span<int16_t> taps, double width) {
  Require(!taps.empty());
  std::fill(taps.begin(), taps.end(), 0);
  taps[0] = kOne;
  if (width == 0) return 0;

  const auto maxRadius = static_cast<int32_t>(taps.size() - 1);
  // The curve is exp(-(x / width)^2), so `width` is the standard deviation times the square root
  // of two.
  const auto weight = [width](int32_t step) { return std::exp(-Square(step / width / kStepsPerPixel)); };
  double total = 1;
  for (int32_t step = 1; step <= maxRadius * kStepsPerPixel; ++step) total += 2 * weight(step);

  uint32_t radius = 0;
  for (int32_t distance = 1; distance <= maxRadius; ++distance) {
    // A tap is the area under the curve across its pixel, by the trapezoid rule: distance 1 spans
    // steps 5 to 15.
    const int32_t first = distance * kStepsPerPixel - kStepsPerPixel / 2;
    const int32_t last = first + kStepsPerPixel;
    double area = (weight(first) + weight(last)) / 2;
    for (int32_t step = first + 1; step < last; ++step) area += weight(step);
    taps[distance] = RoundTo<int16_t>(area * kOne / total);
    // The centre keeps what the taps on both sides leave, so the whole kernel sums to exactly kOne
    // despite their rounding.
    taps[0] = static_cast<int16_t>(taps[0] - 2 * taps[distance]);
    if (taps[distance] != 0) radius = distance;
  }
  return radius;
}

uint32_t BuildGaussianKernel32(std::span<float> taps, double width) {
  std::vector<int16_t> fixed(taps.size());
  const uint32_t radius = BuildGaussianKernel16(fixed, width);
  std::transform(fixed.begin(), fixed.end(), taps.begin(), [](float tap) { return tap / kOne; });
  return radius;
}
