#pragma once

#include <limits>
#include <numbers>

#include "kernels/exp2.h"
#include "kernels/support/level.h"
#include "kernels/support/scalar.h"

// Within a few units in the last place of the library's functions. Unlike those they vectorise, and give the same
// bits on every system.
namespace KERNEL_NAMESPACE {

/// Arguments below the smallest normal float, and NaN, count as that.
/// `least` is the smallest normal float, which a loop may pass as an `Unseen` value.
inline float Log2(float x, float least = std::numeric_limits<float>::min()) {
  // Splits x into a power of two and a factor between the square roots of 1/2 and 2.
  constexpr auto kRootOfHalf = std::bit_cast<int32_t>(std::numbers::sqrt2_v<float> / 2);
  const auto bits = std::bit_cast<int32_t>(Max(x, least));
  const int32_t exponent = (bits - kRootOfHalf) >> 23;
  const auto factor = std::bit_cast<float>(bits - (exponent << 23));

  // ln(factor) = 2 artanh(s)
  const float s = (factor - 1) / (factor + 1);
  const float z = s * s;
  const float series = 1 + z * (1.0f / 3 + z * (1.0f / 5 + z * (1.0f / 7 + z * (1.0f / 9))));
  return static_cast<float>(exponent) + 2 * std::numbers::log2e_v<float> * s * series;
}

/// For x within -126..127.
inline float Exp2Within(float inside) {
  const int32_t nearest = static_cast<int32_t>(inside + 127.5f) - 127;
  const float t = (inside - static_cast<float>(nearest)) * std::numbers::ln2_v<float>;
  const float z = t * t;
  const float even = 1.0f / 2 + z * (1.0f / 24 + z * (1.0f / 720));
  const float odd = 1 + z * (1.0f / 6 + z * (1.0f / 120 + z * (1.0f / 5040)));
  return (1 + (t * odd + z * even)) * WholePowerOfTwo(nearest);
}

/// x is held within -126..127.
inline float Exp2(float x) { return Exp2Within(Clamp(x, -126, 127)); }

/// For a positive exponent; a base that is not positive gives 0.
inline float Pow(float base, float exponent) {
  const float power = Exp2(exponent * Log2(base));
  return base > 0 ? power : 0;
}

}  // namespace KERNEL_NAMESPACE
