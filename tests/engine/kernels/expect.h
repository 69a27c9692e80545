#pragma once

#include <gmock/gmock.h>

#include <functional>

#include "engine/kernels/samples.h"

namespace test {

using ValueAt = std::function<double(int y, int x)>;

/// Whether every sample of the area is within the tolerance of its expected value; names the first that is not.
template <typename T>
testing::AssertionResult Holds(PlaneView<T> plane, AreaSize size, const ValueAt& expected, double tolerance = 0) {
  testing::AssertionResult result = testing::AssertionSuccess();
  Visit(size, [&](int y, int x) {
    if (!result || std::abs(plane(y, x) - expected(y, x)) <= tolerance) return;
    result = testing::AssertionFailure() << +plane(y, x) << " at (" << y << ", " << x << ") should be "
                                         << expected(y, x);
  });
  return result;
}

template <typename T>
testing::AssertionResult Holds(Samples<T>& samples, const ValueAt& expected, double tolerance = 0) {
  return Holds(samples[0], samples.Size(), expected, tolerance);
}

/// The same over several planes, with `expected(y, x)` a whole pixel.
template <typename T, typename PixelAt>
testing::AssertionResult HoldsPixels(Samples<T>& samples, PixelAt expected, double tolerance = 0) {
  for (size_t k = 0; k < expected(0, 0).size(); ++k) {
    auto result = Holds(samples[k], samples.Size(), [&](int y, int x) { return expected(y, x)[k]; }, tolerance);
    if (!result) return result << " in plane " << k;
  }
  return testing::AssertionSuccess();
}

/// Whether each plane holds one value.
template <typename T>
testing::AssertionResult IsFlat(Samples<T>& samples, const std::vector<double>& pixel, double tolerance = 0) {
  return HoldsPixels(samples, [&](int, int) { return pixel; }, tolerance);
}

/// Whether the first three planes agree.
template <typename T>
testing::AssertionResult SameImage(Samples<T>& samples, Samples<T>& expected, double tolerance = 0) {
  return HoldsPixels(samples, [&](int y, int x) { return expected.Pixel(y, x); }, tolerance);
}

}  // namespace test
