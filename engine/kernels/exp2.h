#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/core/scalar.h"

/// 2^exponent, for exponents from -126 to 127.
constexpr float WholePowerOfTwo(int32_t exponent) { return std::bit_cast<float>((exponent + 127) << 23); }

/// 2^x: exact at whole numbers and within 0.3 % between them. x is held within -126..127.
constexpr float FastExp2(float x) {
  const float inside = Clamp(x, -126, 127);
  const auto truncated = static_cast<int32_t>(inside);
  const int32_t whole = truncated - (static_cast<float>(truncated) > inside);
  const float fraction = inside - static_cast<float>(whole);
  return (1 + fraction * (1 - 0.33977f * (1 - fraction))) * WholePowerOfTwo(whole);
}

/// sign(x) (1 - 2^-|x|), which takes any amount smoothly into -1..1. x is held within -16..16, NaN counting as 16.
inline float Exp2Rolloff(float x) {
  const float magnitude = std::abs(x);
  const float rolled = 1 - FastExp2(-(magnitude < 16 ? magnitude : 16));
  return x < 0 ? -rolled : rolled;
}
