#pragma once

#include <gmock/gmock.h>

#include <functional>

#include "engine/kernels/samples.h"
#include "kernels/buffer/conversion.h"
#include "kernels/levels.h"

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

/// Whether `onLevels(levels, size)`, a routine on 16-bit levels, writes the very samples that converting the levels of
/// `src` to floats, `onFloats(planes, size)` and converting back to 16 bits give, for each form of source and result,
/// apart and in place.
template <typename OnLevels, typename OnFloats>
testing::AssertionResult ConvertsAsItGoes(Samples<uint16_t> src, OnLevels onLevels, OnFloats onFloats) {
  const AreaSize size = src.Size();
  for (const bool fromSigned : {false, true}) {
    for (const bool toSigned : {false, true}) {
      Samples<float> floats(size, 3);
      if (fromSigned) {
        gConversionKernels.ConvertS16To32(src.From(0).As<const int16_t>(), floats, size, 3, 65535);
      } else {
        gConversionKernels.Convert16To32(src, floats, size, 3, 65535);
      }
      onFloats(floats, size);
      Samples<uint16_t> expected(size, 3), actual(size, 3, 7);
      if (toSigned) {
        gConversionKernels.Convert32ToS16(floats, expected.From(0).As<int16_t>(), size, 3, 65535);
      } else {
        gConversionKernels.Convert32To16(floats, expected, size, 3, 65535);
      }
      const auto flip = [](bool isSigned) { return isSigned ? uint16_t{0x8000} : uint16_t{0}; };
      onLevels(Levels16{src, actual, flip(fromSigned), flip(toSigned)}, size);
      // And in place.
      Samples<uint16_t> inPlace = src;
      onLevels(Levels16{inPlace, inPlace, flip(fromSigned), flip(toSigned)}, size);
      const char* const from = fromSigned ? " from signed" : " from unsigned";
      const char* const to = toSigned ? " to signed" : " to unsigned";
      if (testing::AssertionResult same = SameImage(actual, expected); !same) return same << from << to;
      if (testing::AssertionResult same = SameImage(inPlace, expected); !same) return same << from << to << " in place";
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace test
