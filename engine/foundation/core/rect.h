/*
 * Describes rectangles by their edges, in int32_t for pixel areas and in doubles for fractional
 * ones. The integer constructor that takes edges, and the operators that go through it, raise when
 * an extent does not fit in int32_t, while inverted areas are legal and count as empty. The edges
 * stay writable, so W and H check the extent again, and Size and PixelCount rest on them. The real
 * rectangle checks no ranges.
 */
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/core/point.h"
#include "foundation/core/safe_arithmetic.h"

/// An area of pixels: top, left, bottom, right, the last two exclusive.
struct dng_rect {
  int32_t t = 0;
  int32_t l = 0;
  int32_t b = 0;
  int32_t r = 0;

  constexpr dng_rect() = default;
  constexpr dng_rect(int32_t top, int32_t left, int32_t bottom, int32_t right) : t(top), l(left), b(bottom), r(right) {
    Require(SafeInt32SubChecked(r, l) && SafeInt32SubChecked(b, t), "An area is too large");
  }

  /// A rectangle of this size at the origin.
  constexpr explicit dng_rect(dng_point size) : b(size.v), r(size.h) {}
  static constexpr dng_rect OfSize(uint32_t height, uint32_t width) {
    return dng_rect(dng_point(Set_uint32(height), Set_uint32(width)));
  }

  constexpr bool IsEmpty() const { return t >= b || l >= r; }
  constexpr bool NotEmpty() const { return !IsEmpty(); }
  // Narrower than IsEmpty: (5, 5, 5, 5) is empty but not zero.
  constexpr bool IsZero() const { return (t | l | b | r) == 0; }

  /// Width and height are 0 for an inverted rectangle.
  constexpr uint32_t W() const { return Extent(l, r, "An area is too wide"); }
  constexpr uint32_t H() const { return Extent(t, b, "An area is too tall"); }
  // The casts lose nothing, because Extent has refused lengths above INT32_MAX.
  constexpr dng_point Size() const { return {static_cast<int32_t>(H()), static_cast<int32_t>(W())}; }
  // Widened before the product, which 32 bits could not hold for 100000 x 100000.
  constexpr uint64_t PixelCount() const { return uint64_t{H()} * W(); }

  constexpr dng_point TL() const { return {t, l}; }
  constexpr dng_point BR() const { return {b, r}; }

  constexpr bool Contains(dng_point p) const { return p.v >= t && p.v < b && p.h >= l && p.h < r; }
  /// An empty rectangle lies within every other.
  constexpr bool Contains(const dng_rect& inner) const {
    return inner.IsEmpty() || (inner.t >= t && inner.l >= l && inner.b <= b && inner.r <= r);
  }

  /// Grown on every side; negative amounts shrink it.
  constexpr dng_rect Padded(int32_t rows, int32_t columns) const {
    // Shrinking too far inverts the rectangle rather than raising: (10, 10, 20, 20) padded by -6
    // is (16, 16, 14, 14), which is empty.
    return {SafeInt32Sub(t, rows), SafeInt32Sub(l, columns), SafeAdd<int32_t>(b, rows), SafeAdd<int32_t>(r, columns)};
  }
  constexpr dng_rect Padded(int32_t amount) const { return Padded(amount, amount); }

  bool operator==(const dng_rect&) const = default;

 private:
  static constexpr uint32_t Extent(int32_t from, int32_t to, const char* overflowText) {
    // Taken in 64 bits, so that edges at opposite ends of the int32_t range cannot wrap into a
    // plausible length.
    const int64_t extent = int64_t{to} - from;
    Require(extent <= INT32_MAX, overflowText);
    return extent < 0 ? 0 : static_cast<uint32_t>(extent);
  }
};

/// The intersection; all zero when it is empty.
constexpr dng_rect operator&(const dng_rect& x, const dng_rect& y) {
  // Filled in field by field to bypass the constructor's check: for areas far apart, l may be
  // 2000000000 and r -2000000000, whose difference does not fit in int32_t. That is merely an
  // empty intersection, not an error.
  dng_rect both;
  both.t = std::max(x.t, y.t);
  both.l = std::max(x.l, y.l);
  both.b = std::min(x.b, y.b);
  both.r = std::min(x.r, y.r);
  return both.IsEmpty() ? dng_rect() : both;
}

/// The smallest rectangle around both; an empty operand contributes nothing.
constexpr dng_rect operator|(const dng_rect& x, const dng_rect& y) {
  // Without these two tests a default rectangle would pull the union to the origin: with (10, 10,
  // 20, 20) it would give (0, 0, 20, 20).
  if (x.IsEmpty()) return y;
  if (y.IsEmpty()) return x;
  return {std::min(x.t, y.t), std::min(x.l, y.l), std::max(x.b, y.b), std::max(x.r, y.r)};
}

constexpr dng_rect operator+(const dng_rect& x, dng_point offset) {
  return {SafeAdd<int32_t>(x.t, offset.v), SafeAdd<int32_t>(x.l, offset.h), SafeAdd<int32_t>(x.b, offset.v),
          SafeAdd<int32_t>(x.r, offset.h)};
}

constexpr dng_rect operator-(const dng_rect& x, dng_point offset) {
  return {SafeInt32Sub(x.t, offset.v), SafeInt32Sub(x.l, offset.h), SafeInt32Sub(x.b, offset.v),
          SafeInt32Sub(x.r, offset.h)};
}

constexpr dng_rect Transpose(const dng_rect& x) { return {x.l, x.t, x.r, x.b}; }

struct dng_rect_real64 {
  double t = 0;
  double l = 0;
  double b = 0;
  double r = 0;

  constexpr dng_rect_real64() = default;
  constexpr dng_rect_real64(double top, double left, double bottom, double right)
      : t(top), l(left), b(bottom), r(right) {}
  constexpr dng_rect_real64(const dng_rect& x) : t(x.t), l(x.l), b(x.b), r(x.r) {}

  // Phrased as a negation so that a NaN edge makes the rectangle empty.
  constexpr bool IsEmpty() const { return !(t < b && l < r); }
  constexpr bool NotEmpty() const { return !IsEmpty(); }
  // The 0.0 comes first because std::max returns its first argument when the comparison with a NaN
  // fails.
  constexpr double W() const { return std::max(0.0, r - l); }
  constexpr double H() const { return std::max(0.0, b - t); }

  constexpr dng_point_real64 TL() const { return {t, l}; }
  constexpr dng_point_real64 BR() const { return {b, r}; }
  constexpr dng_point_real64 Center() const { return {(t + b) * 0.5, (l + r) * 0.5}; }

  bool operator==(const dng_rect_real64&) const = default;
};

constexpr dng_rect_real64 operator+(const dng_rect_real64& x, dng_point_real64 offset) {
  return {x.t + offset.v, x.l + offset.h, x.b + offset.v, x.r + offset.h};
}
