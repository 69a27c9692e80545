#pragma once

#include <cstdint>

#include "foundation/core/scalar.h"

/// A TIFF fraction. A denominator of 0 means that the value is absent.
template <class Int>
struct dng_rational {
  Int n = 0;
  Int d = 0;

  constexpr dng_rational() = default;
  constexpr dng_rational(Int numerator, Int denominator) : n(numerator), d(denominator) {}

  /// A denominator of 0 picks one that suits the magnitude of x.
  static constexpr dng_rational FromReal64(double x, Int denominator = 0) {
    if (denominator == 0) {
      const double magnitude = std::is_signed_v<Int> && x < 0 ? -x : x;
      denominator = magnitude >= 32768 ? 1 : magnitude >= 1 ? 1 << 15 : 1 << 30;
    }
    return {RoundTo<Int>(x * denominator), denominator};
  }
  constexpr void Set_real64(double x, Int denominator = 0) { *this = FromReal64(x, denominator); }

  constexpr bool IsValid() const { return d != 0; }
  constexpr void Clear() { *this = {}; }

  /// 0 when absent.
  constexpr double As_real64() const { return d != 0 ? static_cast<double>(n) / d : 0; }

  /// Cancels the factor as often as it goes.
  constexpr void ReduceByFactor(Int factor) {
    while (factor > 1 && d >= factor && n % factor == 0 && d % factor == 0) {
      n /= factor;
      d /= factor;
    }
  }

  /// Compares the stored numbers, so 1/2 differs from 2/4.
  bool operator==(const dng_rational&) const = default;
};

using dng_urational = dng_rational<uint32_t>;
using dng_srational = dng_rational<int32_t>;
