#pragma once

#include "kernels/support/levels.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

// Limiting a pixel to 1 while keeping its hue: its ends come down and its middle channel keeps its place between them.
// Exposure does it after its gain; a float stage that an exposure which only limits would follow does it itself.
namespace KERNEL_NAMESPACE {

/// The new ends of a pixel under a pointwise step, and its middle channel at its place between them.
struct SortedPixel {
  float fLow, fMiddle, fHigh;

  /// `applies(high)` says whether the middle channel moves with the ends.
  template <typename Function, typename Applies>
  [[gnu::always_inline]] void MoveEnds(Function function, Applies applies, float minSpan) {
    const float newLow = function(fLow), newHigh = function(fHigh);
    const float moved = Lerp(newLow, newHigh, (fMiddle - fLow) / Max(fHigh - fLow, minSpan));
    fMiddle = applies(fHigh) ? moved : fMiddle;
    fLow = newLow;
    fHigh = newHigh;
  }
};

/// The new value of a channel's rank among the old ends: the high one, else the low one, else the middle. Chosen in two
/// steps, which take a blend each, where the nested choice also took the masks of both tests and their negations.
[[gnu::always_inline]] inline float Ranked(float v, float oldLow, float oldHigh, float low, float middle, float high) {
  const float lowOrMiddle = v == oldLow ? low : middle;
  return v == oldHigh ? high : lowOrMiddle;
}

/// Values above 1 come down to 1, and the middle channel moves with them.
constexpr auto kToOne = [](float v) { return Min(v, 1.0f); };
constexpr auto kAboveOne = [](float high) { return high > 1; };

/// Brings the pixels above 1 back, as `kToOne` takes the ends, and leaves the others as they are.
inline void LimitRun(PlaneSet<float, 3> pixels, Index count, float minSpan) {
  ForEachColumn(count, [=](Index x) {
    const Rgb old = pixels.Load(0, x);
    const auto [r, g, b] = old;
    const float low = Min(r, g, b), high = Max(r, g, b);
    SortedPixel pixel{low, Max(Min(r, g), Min(Max(r, g), b)), high};
    pixel.MoveEnds(kToOne, kAboveOne, minSpan);
    const bool limited = high > 1;
    pixels.Store(0, x, EachChannel(old, [=](float v) {
                   const float ranked = Ranked(v, low, high, pixel.fLow, pixel.fMiddle, pixel.fHigh);
                   return limited ? ranked : v;
                 }));
  });
}

/// `LimitRun`, where any pixel of the run lies above 1.
inline void LimitRunWhereAbove(PlaneSet<float, 3> pixels, Index count, float minSpan) {
  int32_t overexposed = 0;
  ForEachColumn(count, [=, &overexposed](Index x) {
    const auto [r, g, b] = pixels.Load(0, x);
    overexposed += Max(r, g, b) > 1;
  });
  if (overexposed > 0) LimitRun(pixels, count, minSpan);
}

/// Writes a run of floats as levels, limited first as `LimitRun` limits them where any pixel lies above 1.
inline void DeliverLimited(PlaneSet<float, 3> pixels, const LevelsOut& to, Index count, float minSpan) {
  LimitRunWhereAbove(pixels, count, minSpan);
  ForEachColumn(count, [=](Index x) { to.Store(0, x, pixels.Load(0, x)); });
}

}  // namespace KERNEL_NAMESPACE
