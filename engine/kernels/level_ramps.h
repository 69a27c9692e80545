#pragma once

#include "foundation/core/scalar.h"

/// A weight over the values 0 to 1: the product of two lines, each limited to 0..1. One fades an effect out toward
/// black, the other toward white.
struct LevelRamps {
  float fFirstSlope = 0;
  float fFirstOffset = 1;
  float fSecondSlope = 0;
  float fSecondOffset = 1;

  constexpr float operator()(float value) const {
    return Clamp01(value * fFirstSlope + fFirstOffset) * Clamp01(value * fSecondSlope + fSecondOffset);
  }
};
