#pragma once

// Small numeric helpers. All are defined for every input, NaN and infinities included, and cheap enough for kernels.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

/// Unlike std::clamp, gives the lower bound for NaN, and compiles to one maximum and one minimum.
template <class T>
constexpr T Clamp(T x, std::type_identity_t<T> low, std::type_identity_t<T> high) {
  const T raised = x > low ? x : low;
  return raised < high ? raised : high;
}

template <std::floating_point T>
constexpr T Clamp01(T x) {
  return Clamp(x, 0, 1);
}

/// Where `Clamp` gives the lower bound for NaN, this gives the upper one.
template <class T>
constexpr T ClampNanHigh(T x, std::type_identity_t<T> low, std::type_identity_t<T> high) {
  const T lowered = x < high ? x : high;
  return lowered > low ? lowered : low;
}

/// a + t (b - a), in that order of operations.
template <std::floating_point T>
constexpr T Lerp(T a, std::type_identity_t<T> b, std::type_identity_t<T> t) {
  return a + t * (b - a);
}

template <class T>
constexpr T Square(T x) {
  return x * x;
}

constexpr double DegreesToRadians(double degrees) { return degrees * (std::numbers::pi / 180); }
constexpr double RadiansToDegrees(double radians) { return radians * (180 / std::numbers::pi); }

/// The nearest value that the narrower integer type can hold.
template <std::integral Int>
constexpr Int SaturateTo(std::integral auto x) {
  using Limits = std::numeric_limits<Int>;
  if (std::cmp_less(x, Limits::min())) return Limits::min();
  return std::cmp_greater(x, Limits::max()) ? Limits::max() : static_cast<Int>(x);
}

/// Rounds toward zero. Like the three below, it saturates at the ends of the type and gives 0 for NaN.
template <std::integral Int, std::floating_point Real>
constexpr Int TruncateTo(Real x) {
  using Limits = std::numeric_limits<Int>;
  constexpr Real kLow = static_cast<Real>(Limits::min());
  constexpr Real kHigh = static_cast<Real>(Limits::max());
  if constexpr (std::is_signed_v<Int>) x = std::isnan(x) ? 0 : x;
  if constexpr (Limits::digits <= std::numeric_limits<Real>::digits) {
    return static_cast<Int>(Clamp(x, kLow, kHigh));
  } else {
    // kHigh was rounded up, so it is itself out of range.
    return x >= kHigh ? Limits::max() : static_cast<Int>(x > kLow ? x : kLow);
  }
}

/// Rounds halves away from zero.
template <std::integral Int, std::floating_point Real>
constexpr Int RoundTo(Real x) {
  constexpr Real kHalf = 0.5;
  return TruncateTo<Int>(std::is_unsigned_v<Int> || x > 0 ? x + kHalf : x - kHalf);
}

template <std::integral Int, std::floating_point Real>
constexpr Int FloorTo(Real x) {
  const Int whole = TruncateTo<Int>(x);
  return static_cast<Real>(whole) > x && whole != std::numeric_limits<Int>::min() ? whole - 1 : whole;
}

template <std::integral Int, std::floating_point Real>
constexpr Int CeilTo(Real x) {
  const Int whole = TruncateTo<Int>(x);
  return static_cast<Real>(whole) < x && whole != std::numeric_limits<Int>::max() ? whole + 1 : whole;
}

/// The whole part of a table position, held within 0..lastIndex (which must be below 2^24).
template <std::floating_point Real>
constexpr int32_t TableIndex(Real position, int32_t lastIndex) {
  return static_cast<int32_t>(Clamp(position, 0, static_cast<Real>(lastIndex)));
}

/// The quotient rounded toward minus infinity. The divisor must be positive, here and below.
template <std::integral T>
constexpr T FloorDivide(T a, std::type_identity_t<T> divisor) {
  return a / divisor - (std::cmp_less(a % divisor, 0) ? 1 : 0);
}

template <std::integral T>
constexpr T CeilDivide(T a, std::type_identity_t<T> divisor) {
  return a / divisor + (a % divisor > 0 ? 1 : 0);
}

/// The remainder of FloorDivide, never negative.
template <std::integral T>
constexpr T FloorModulo(T a, std::type_identity_t<T> divisor) {
  const T remainder = a % divisor;
  return std::cmp_less(remainder, 0) ? remainder + divisor : remainder;
}

template <std::integral T>
constexpr T RoundDownToMultiple(T a, std::type_identity_t<T> multiple) {
  return FloorDivide(a, multiple) * multiple;
}

/// For values known to be small; RoundUpUint32ToMultiple checks for overflow.
template <std::integral T>
constexpr T RoundUpToMultiple(T a, std::type_identity_t<T> multiple) {
  return CeilDivide(a, multiple) * multiple;
}
