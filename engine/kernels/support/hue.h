#pragma once

#include "kernels/support/level.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {

/// A colour as its smallest and largest channel and its hue, in sixths of the circle from red over yellow.
struct HueRange {
  float fLow;
  float fHigh;
  float fHue;

  float Chroma() const { return fHigh - fLow; }
};

/// Grey has hue 0. The hue may round up to 6.
inline HueRange ToHueRange(const Rgb& color) {
  const auto [r, g, b] = color;
  const float larger = Max(g, b);
  const float smaller = Min(g, b);
  const float other = Max(smaller, r);
  const float low = Min(smaller, r);
  const float high = Max(larger, other);

  const float ratio = (Min(larger, other) - low) / (high - low);
  float hue = high == low ? 0 : ratio;
  hue = larger > other ? 2 - hue : hue;
  hue = smaller > r ? 4 - hue : hue;
  hue = b > g ? 6 - hue : hue;
  return {low, high, hue};
}

/// For hues from 0 to 6.
inline Rgb FromHueRange(const HueRange& color) {
  const auto [low, high, hue] = color;
  const float withinHalf = Min(hue, 6 - hue);
  const float withinThird = Min(withinHalf, 4 - withinHalf);
  const float middle = low + (high - low) * Min(withinThird, 2 - withinThird);

  const float first = withinThird > 1 ? middle : high;
  const float second = withinThird > 1 ? high : middle;
  const float third = withinHalf > 2 ? first : low;
  return {withinHalf > 2 ? low : first, hue > 3 ? third : second, hue > 3 ? second : third};
}

}  // namespace KERNEL_NAMESPACE
