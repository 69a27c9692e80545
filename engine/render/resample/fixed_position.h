#pragma once

// Positions along one axis of a source, in 32.32 fixed point.

#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/core/scalar.h"

inline constexpr int64_t kFixedOne = int64_t{1} << 32;

constexpr int64_t ToFixedPosition(double x) { return RoundTo<int64_t>(x * kFixedOne); }
constexpr int32_t WholePart(int64_t position) { return static_cast<int32_t>(position >> 32); }

/// The axis along which a one-dimensional stage works.
enum class Axis { kVertical, kHorizontal };

/// Turns a rectangle or size so that the axis runs across, or back again.
template <typename Shape>
constexpr Shape AsAcross(Axis axis, const Shape& shape) {
  return axis == Axis::kHorizontal ? shape : Transpose(shape);
}
