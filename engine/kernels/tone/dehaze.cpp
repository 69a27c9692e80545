#include "kernels/tone/dehaze.h"

#include "kernels/support/level.h"
#include "kernels/support/levels.h"
#include "kernels/support/limit.h"
#include "kernels/support/logarithm.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

constexpr uint32_t kFirstBrighteningMethod = 5;
constexpr float kTiny = 1e-37f;

/// The constant bounds of the loops, each `Unseen` so that it is one maximum or minimum a vector.
struct Bounds {
  float fZero = Unseen(0.0f);
  float fOne = Unseen(1.0f);
  float fTiny = Unseen(kTiny);
};

Rgb ScaleFromAirlight(Rgb color, const Rgb& airlight, float scale) {
  Unrolled<3>([&](Index k) { color[k] = (color[k] - airlight[k]) * scale + airlight[k]; });
  return color;
}

/// The saturation that removing haze may give a colour: its own, taken part of the way to full saturation.
float AllowedSaturation(const Rgb& color, const DehazeParams& params, const Bounds& bounds) {
  const float oldHigh = Max(color[0], color[1], color[2]);
  const float oldSaturation = (oldHigh - Min(color[0], color[1], color[2])) / Max(oldHigh, bounds.fTiny);
  return (1 - oldSaturation) * params.fSaturationHeadroom + oldSaturation;
}

float ClearingScale(float transmission, float amount) { return (1 / transmission - 1) * amount + 1; }

/// Keeps the hue and the largest channel of the colour scaled away from the airlight, but limits its saturation.
Rgb LimitSaturation(const Rgb& color, float allowed, float scale, const Rgb& airlight, const Bounds& bounds) {
  const Rgb clear = ScaleFromAirlight(color, airlight, scale);
  const float high = Max(clear[0], clear[1], clear[2]);
  const float chroma = high - Min(clear[0], clear[1], clear[2]);
  const float shrink = Clamp(allowed * high / Max(chroma, bounds.fTiny), bounds.fZero, bounds.fOne);
  return EachChannel(clear, [=](float v) { return high - (high - v) * shrink; });
}

Rgb RemoveHaze(const Rgb& color, float transmission, float amount, const DehazeParams& params, const Bounds& bounds) {
  return LimitSaturation(color, AllowedSaturation(color, params, bounds), ClearingScale(transmission, amount),
                         params.fAirlight, bounds);
}

/// Mixes `share` of the haze-free colour with the airlight.
Rgb AddHaze(const Rgb& color, float transmission, float share, const Rgb& airlight) {
  return ScaleFromAirlight(color, airlight, share / transmission);
}

Rgb AddBrighteningHaze(Rgb color, float transmission, float amount, const Rgb& airlight, const Bounds& bounds) {
  const Rgb clear = ScaleFromAirlight(color, airlight, 1 / transmission);
  Unrolled<3>([&](Index k) {
    const float darkening = Min((color[k] - clear[k]) * amount, bounds.fZero);
    color[k] = Min(color[k] - darkening * (1 - 2 * amount), bounds.fOne);
  });
  return color;
}

/// Stores `function(color, transmission, y, x)`.
template <typename Function>
void ForEachHazyPixel(PlaneSet<float, 3> image, PlaneView<const float> transmission, AreaSize size, Function function) {
  const Bounds bounds;
  for (Index y = 0; y < size.fRows; ++y) {
    PrefetchRowBelow(transmission, y, 0, size.fCols);
    ForEachColumn(size.fCols, [=](Index x) {
      const Rgb color = function(image.Load(y, x), transmission(y, x), y, x, bounds);
      image.Store(y, x, EachChannel(color, [=](float v) { return Max(v, bounds.fZero); }));
    });
  }
}

/// Calls `body` with what adding haze makes of a pixel, `hazier(color, transmission, y, x, bounds)`, by the method of
/// the amount.
template <typename Body>
void WithAddedHaze(const DehazeParams& params, const HazePolynomial& polynomial, Body body) {
  WithConstant(params.fMethod >= kFirstBrighteningMethod, [&](auto brightens) {
    body([=](const Rgb& color, float t, Index, Index, const Bounds& bounds) {
      if (brightens) return AddBrighteningHaze(color, t, params.fAmount, params.fAirlight, bounds);
      float share = 0;
      Unrolled<5>([&](Index k) { share = (share + polynomial.fCoefficients[4 - k]) * (t - polynomial.fOffset); });
      return AddHaze(color, t, Max(share, bounds.fZero), params.fAirlight);
    });
  });
}

/// Takes the haze out of a run of pixels in place, in two short loops: the first divides by what the colour and the
/// transmission give alone, the second by what the amount makes of both. In one loop, each pixel waited on its three
/// divisions in turn.
void RemoveHazeRun(PlaneSet<float, 3> pixels, const float* transmissions, Index count, const DehazeParams& params,
                   const Bounds& bounds) {
  Run<float> allowed, scales;
  ForEachColumn(count, [=, &allowed, &scales](Index x) {
    allowed[x] = AllowedSaturation(pixels.Load(0, x), params, bounds);
    scales[x] = ClearingScale(transmissions[x], params.fAmount);
  });
  ForEachColumn(count, [=, &allowed, &scales](Index x) {
    const Rgb color = LimitSaturation(pixels.Load(0, x), allowed[x], scales[x], params.fAirlight, bounds);
    pixels.Store(0, x, EachChannel(color, [=](float v) { return Max(v, bounds.fZero); }));
  });
}

/// Takes each run of levels to floats, calls `dehaze(pixels, transmissions, count, bounds)` on it and writes it back
/// limited.
template <typename Dehaze>
void DehazeLimitedLevels(const Levels16& levels, PlaneView<const float> transmission, AreaSize size, float minSpan,
                         Dehaze dehaze) {
  const Bounds bounds;
  const LevelsIn in = SourceOf(levels);
  const LevelsOut out = DestinationOf(levels);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    // The lent samples' row below as well, which the first loop of the next run would otherwise wait for.
    PrefetchRowBelow(transmission, y, left, count);
    for (size_t k = 0; k < 3; ++k) PrefetchRowBelow(levels.fSrc[k], y, left, count);
    RunPlanes<float, 3> floats;
    const PlaneSet<float, 3> pixels = floats.Planes();
    in.At(y, left).LoadRun(pixels, count);
    dehaze(pixels, &transmission(y, left), count, bounds);
    DeliverLimited(pixels, out.At(y, left), count, minSpan);
  });
}

}  // namespace

void DehazeNegative32(PlaneSet<float, 3> image, PlaneView<const float> transmission, AreaSize size,
                      const DehazeParams& params, const HazePolynomial& polynomial) {
  WithAddedHaze(params, polynomial, [&](auto hazier) { ForEachHazyPixel(image, transmission, size, hazier); });
}

void DehazePositive32(PlaneSet<float, 3> image, PlaneView<const float> transmission, AreaSize size,
                      const DehazeParams& params) {
  const Bounds bounds;
  ForEachRun(size, [&](Index y, Index left, Index count) {
    PrefetchRowBelow(transmission, y, left, count);
    RemoveHazeRun(image.At(y, left), &transmission(y, left), count, params, bounds);
  });
}

void DehazeNegativeLimited16(const Levels16& levels, PlaneView<const float> transmission, AreaSize size,
                             const DehazeParams& params, const HazePolynomial& polynomial, float minSpan) {
  WithAddedHaze(params, polynomial, [&](auto hazier) {
    DehazeLimitedLevels(levels, transmission, size, minSpan,
                        [=](PlaneSet<float, 3> pixels, const float* transmissions, Index count, const Bounds& bounds) {
                          ForEachColumn(count, [=](Index x) {
                            const Rgb color = hazier(pixels.Load(0, x), transmissions[x], 0, x, bounds);
                            pixels.Store(0, x, EachChannel(color, [=](float v) { return Max(v, bounds.fZero); }));
                          });
                        });
  });
}

void DehazePositiveLimited16(const Levels16& levels, PlaneView<const float> transmission, AreaSize size,
                             const DehazeParams& params, float minSpan) {
  DehazeLimitedLevels(levels, transmission, size, minSpan,
                      [&](PlaneSet<float, 3> pixels, const float* transmissions, Index count, const Bounds& bounds) {
                        RemoveHazeRun(pixels, transmissions, count, params, bounds);
                      });
}

void DehazeLocal32(PlaneSet<float, 3> image, PlaneView<const float> transmission, PlaneView<const float> localAmount,
                   AreaSize size, const DehazeParams& params) {
  WithConstant(params.fMethod >= kFirstBrighteningMethod, [&](auto brightens) {
    ForEachHazyPixel(image, transmission, size, [=](const Rgb& color, float t, Index y, Index x, const Bounds& bounds) {
      const float amount = params.fAmount + localAmount(y, x);
      const float share = Pow(t - Clamp(-4 * amount, bounds.fZero, bounds.fOne) * 0.01f, 1 - 4 * amount);
      const Rgb hazier = brightens ? AddBrighteningHaze(color, t, amount, params.fAirlight, bounds)
                                   : AddHaze(color, t, share, params.fAirlight);
      return Choose(amount > 0, RemoveHaze(color, t, amount, params, bounds), Choose(amount < 0, hazier, color));
    });
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(DehazeKernels) {
  KERNEL_FORM(DehazeNegative32, kAVX, kAVX2);
  KERNEL_FORM(DehazePositive32, kAVX, kAVX2);
  KERNEL_FORM(DehazeLocal32, kAVX, kAVX2);
  KERNEL_FORM(DehazeNegativeLimited16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(DehazePositiveLimited16, kAVX, kAVX2, kAVX512);
}
