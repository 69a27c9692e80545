#pragma once

#include "kernels/support/level.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {

constexpr float kRangeFalloff = 0.2f;

/// Close to a Gaussian of the difference, but reaches 0. The coefficient is not positive. Takes one value or four.
template <typename T>
constexpr T RangeWeight(T difference, float coefficient) {
  return Power<3>(Max(1 + kRangeFalloff * coefficient * Square(difference), T{}));
}

}  // namespace KERNEL_NAMESPACE
