#pragma once

#include <cmath>
#include <type_traits>

/// A real in units of its last stored decimal, so that a digest survives saving and loading; anything else as it is.
template <class T>
auto AtStoredPrecision(T value, double unitsInOne = 1e6) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::rint(value * unitsInOne) + 0.0;  // The sum has no negative zero.
  } else {
    return value;
  }
}
