#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "foundation/core/scalar.h"
#include "kernels/support/level.h"

// Arithmetic on one sample, written so that each function becomes a few vector instructions without a branch.
namespace KERNEL_NAMESPACE {

/// A NaN in `a` gives `b`.
template <typename T>
constexpr T Min(T a, T b) {
  return a < b ? a : b;
}

template <typename T>
constexpr T Max(T a, T b) {
  return a > b ? a : b;
}

template <typename T>
constexpr T Min(T a, T b, T c) {
  return Min(Min(a, b), c);
}

template <typename T>
constexpr T Max(T a, T b, T c) {
  return Max(Max(a, b), c);
}

constexpr float Clamp01NanHigh(float value) { return ClampNanHigh(value, 0, 1); }

template <int kExponent, typename T>
constexpr T Power(T base) {
  if constexpr (kExponent == 1) {
    return base;
  } else if constexpr (kExponent % 2 == 1) {
    return Power<kExponent - 1>(base) * base;
  } else {
    return Power<kExponent / 2>(base * base);
  }
}

/// `value`, which the compiler cannot see through. GCC 12 vectorises `Max(x, 0.0f)` or `Min(x, 1.0f)` against a
/// constant as a comparison and a blend or a mask, where against a bound that it does not know it writes one `vmaxps`
/// or `vminps` of the very same result: a loop takes its constant bounds from this, outside the loop.
template <typename T>
[[gnu::always_inline]] inline T Unseen(T value) {
#if defined(__SSE__)
  __asm__("" : "+x"(value));
#endif
  return value;
}

/// The parabola that rises from 0 with slope 2 and levels out at 1.
constexpr float EaseOut(float t) { return (2.0f - t) * t; }

/// For values well within the range of the result.
constexpr int32_t FloorToInt(float value) {
  const auto whole = static_cast<int32_t>(value);
  return whole - (static_cast<float>(whole) > value);
}

constexpr int32_t kSignedOffset = 32768;
constexpr int32_t kMaxLevel = 65535;

/// The 2.14 fixed point of 16-bit weights.
constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

/// Divides by a power of two; halves round up.
constexpr int32_t RoundShift(int32_t value, int bits) { return (value + ((1 << bits) >> 1)) >> bits; }

constexpr int16_t SaturateSigned(int32_t value) { return static_cast<int16_t>(Clamp(value, -32768, 32767)); }
constexpr uint16_t SaturateLevel(int32_t value) { return static_cast<uint16_t>(Clamp(value, 0, kMaxLevel)); }

constexpr uint16_t ToLevel(int16_t sample) { return static_cast<uint16_t>(sample ^ 0x8000); }
constexpr int16_t FromLevel(int32_t level) { return static_cast<int16_t>(level - kSignedOffset); }

/// Between a signed 16-bit sample and 0..1. The way back rounds and saturates; NaN becomes black.
constexpr float ToUnit(int16_t sample) { return static_cast<float>(sample + kSignedOffset) * (1.0f / kMaxLevel); }
constexpr int16_t FromUnit(float value) {
  return FromLevel(static_cast<int32_t>(Clamp(value * kMaxLevel + 0.5f, 0.0f, float{kMaxLevel})));
}

/// A gain of 1 in a 16-bit gain plane.
constexpr float kUnitGain = 32768;

template <typename Sample>
constexpr Sample FromGain(float gain) {
  if constexpr (std::is_integral_v<Sample>) gain = Clamp(gain * kUnitGain + 0.5f, 0, kMaxLevel);
  return static_cast<Sample>(gain);
}

/// A signed sample whose distance from white is scaled by a gain with `gainBits` fraction bits, rounded and limited to
/// black.
constexpr int16_t ScaleFromWhite(int16_t sample, uint32_t gain, uint32_t gainBits) {
  const auto fromWhite = static_cast<uint16_t>(INT16_MAX - sample);
  const uint32_t half = (1u << gainBits) >> 1;
  return static_cast<int16_t>(INT16_MAX - Min<uint32_t>((uint32_t{fromWhite} * gain + half) >> gainBits, kMaxLevel));
}

/// The type in which samples are summed.
template <typename Sample>
using SumOf = std::conditional_t<std::is_integral_v<Sample>, int32_t, float>;

/// A sum of weighted samples, as a sample.
constexpr int16_t FromWeightedSum(int32_t sum) { return SaturateSigned(RoundShift(sum, kWeightBits)); }
constexpr float FromWeightedSum(float sum) { return sum; }

using Rgb = std::array<float, 3>;

template <typename T, typename Function>
constexpr auto EachChannel(const std::array<T, 3>& pixel, Function function) {
  return std::array{function(pixel[0]), function(pixel[1]), function(pixel[2])};
}

/// Picks channel by channel, which vectorises where a choice between whole pixels does not.
template <typename T>
constexpr std::array<T, 3> Choose(bool first, const std::array<T, 3>& a, const std::array<T, 3>& b) {
  const auto [a0, a1, a2] = a;
  const auto [b0, b1, b2] = b;
  return {first ? a0 : b0, first ? a1 : b1, first ? a2 : b2};
}

/// The number of a row or column of an area. It passes through 32 bits, as wider integers convert only one by one.
constexpr float Coordinate(int32_t first, ptrdiff_t index) {
  return static_cast<float>(first + static_cast<int32_t>(index));
}

/// A straight line limited to 0..1.
constexpr float Ramp(float value, float slope, float offset) { return Clamp01NanHigh(value * slope + offset); }

}  // namespace KERNEL_NAMESPACE
