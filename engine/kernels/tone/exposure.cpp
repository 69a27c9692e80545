#include "kernels/tone/exposure.h"

#include "foundation/core/errors.h"
#include "kernels/exp2.h"
#include "kernels/support/curve.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

/// `mapRun(from, to, count)` for a function of one value.
template <typename Function>
auto Mapping(Function function) {
  return [function](const float* from, float* to, Index count) {
    ForEachColumn(count, [=](Index x) { to[x] = function(from[x]); });
  };
}

/// A run of pixels with their channels in order of size.
class SortedRun {
 public:
  /// Scales the pixels by `gainAt(x)` on the way.
  template <typename GainAt>
  SortedRun(PlaneSet<float, 3> pixels, Index count, float minSpan, GainAt gainAt)
      : fPixels(pixels), fCount(count), fMinSpan(minSpan) {
    int32_t overexposed = 0;
    ForEachColumn(count, [=, this, &overexposed](Index x) {
      const auto [r, g, b] = EachChannel(pixels.Load(0, x), [gain = gainAt(x)](float v) { return gain * v; });
      pixels.Store(0, x, {r, g, b});
      fLow[x] = Min(r, g, b);
      fMiddle[x] = Max(Min(r, g), Min(Max(r, g), b));
      fHigh[x] = Max(r, g, b);
      overexposed += fHigh[x] > 1;
    });
    fOverexposed = overexposed > 0;
  }

  template <typename Function>
  void Reshape(Function function) {
    MoveEnds(Mapping(function), [](float) { return true; });
    fOverexposed = true;
  }

  void Reshape(const Curve& curve) {
    MoveEnds([curve](const float* from, float* to, Index count) { curve.MapRun(from, to, count); },
             [](float) { return true; });
    fOverexposed = true;
  }

  void ClampSpanToOne() {
    if (fOverexposed) MoveEnds(Mapping([](float v) { return Min(v, 1.0f); }), [](float high) { return high > 1; });
  }

  /// Gives each channel the new value of its rank.
  void Store() const {
    if (!fChanged) return;
    ForEachColumn(fCount, [this, pixels = fPixels](Index x) {
      const Rgb old = pixels.Load(0, x);
      const float oldLow = Min(old[0], old[1], old[2]);
      const float oldHigh = Max(old[0], old[1], old[2]);
      const float low = fLow[x], middle = fMiddle[x], high = fHigh[x];
      pixels.Store(0, x, EachChannel(old, [=](float v) { return v == oldHigh ? high : v == oldLow ? low : middle; }));
    });
  }

 private:
  /// The ends take their new values first, in a loop of their own, which lets a curve fetch its entries apart.
  template <typename MapRun, typename Applies>
  void MoveEnds(MapRun mapRun, Applies applies) {
    Run<float> newLow, newHigh;
    mapRun(fLow.data(), newLow.data(), fCount);
    mapRun(fHigh.data(), newHigh.data(), fCount);
    ForEachColumn(fCount, [=, this, &newLow, &newHigh, minSpan = fMinSpan](Index x) {
      const float low = fLow[x], middle = fMiddle[x], high = fHigh[x];
      fLow[x] = newLow[x];
      fHigh[x] = newHigh[x];
      const float moved = Lerp(fLow[x], fHigh[x], (middle - low) / Max(high - low, minSpan));
      fMiddle[x] = applies(high) ? moved : middle;
    });
    fChanged = true;
  }

  PlaneSet<float, 3> fPixels;
  Index fCount;
  float fMinSpan;
  bool fOverexposed = false;
  bool fChanged = false;
  Run<float> fLow, fMiddle, fHigh;
};

void Reshape(SortedRun& run, const ExposureParams& params) {
  if (params.fShoulder < 1) {
    run.Reshape([knee = params.fKnee, slope = params.fKnee / params.fShoulder](float v) {
      return v * (v * slope + 1) / (v * knee + 1);
    });
  }
  run.ClampSpanToOne();
  if (const Curve rolloff(params.fRolloff); rolloff) run.Reshape(rolloff);
  if (params.fLift > 1) {
    run.Reshape([lift = params.fLift](float v) { return std::sqrt(v * v * lift / ((lift - 1) * v * v + 1)); });
  }
  run.Store();
}

void ApplyCurveToMean(PlaneSet<float, 3> pixels, Index count, Curve curve, float minMean, float ceiling) {
  Run<float> means, curved;
  ForEachColumn(count, [=, &means](Index x) {
    const Rgb color = pixels.Load(0, x);
    means[x] = (color[0] + 2 * color[1] + color[2]) * 0.25f;
  });
  curve.MapRun(means.data(), curved.data(), count);
  ForEachColumn(count, [=, &means, &curved](Index x) {
    const float scale = curved[x] / Max(means[x], minMean);
    pixels.Store(0, x, EachChannel(pixels.Load(0, x), [=](float v) { return Min(v * scale, ceiling); }));
  });
}

void ApplyExposureCurves(PlaneSet<float, 3> pixels, Index count, const ExposureCurves& curves, float minMean) {
  if (const Curve whites(curves.fWhites); whites) ApplyCurveToMean(pixels, count, whites, minMean, INFINITY);
  const auto channels = EachChannel(curves.fChannels, [](const dng_1d_table* table) { return Curve(table); });
  if (channels[0] && channels[1] && channels[2]) ApplyCurves(pixels, count, channels);
  if (const Curve lift(curves.fBlackLift); lift) ApplyCurveToMean(pixels, count, lift, minMean, 1);
}

/// `gainAt(y, x)` gives a pixel's gain.
template <typename GainAt>
void Expose(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params, const ExposureCurves& curves,
            GainAt gainAt) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<float, 3> pixels = image.At(y, left);
    SortedRun run(pixels, count, params.fMinSpan, [=](Index x) { return gainAt(y, left + x); });
    Reshape(run, params);
    ApplyExposureCurves(pixels, count, curves, params.fMinSpan);
  });
}

void ExposeEvenly(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params, const ExposureCurves& curves) {
  Expose(image, size, params, curves, [gain = params.fGain](Index, Index) { return gain; });
}

ExposureParams WithRolloffAboveKnee(ExposureParams params) {
  if (!(params.fKnee > 1)) params.fRolloff = nullptr;
  return params;
}

}  // namespace

void ExposureHighlights32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params) {
  ExposureParams uncompressed = params;
  uncompressed.fShoulder = 1;
  ExposeEvenly(image, size, uncompressed, {});
}

void ExposureCurves32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params,
                      const ExposureCurves& curves) {
  ExposeEvenly(image, size, WithRolloffAboveKnee(params), curves);
}

void ExposureCurvesMasked32(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size,
                            const ExposureParams& params, const ExposureCurves& curves) {
  Require(mask.fData != nullptr, "Bad exposureMaskPtr");
  Expose(image, size, WithRolloffAboveKnee(params), curves,
         [=, gain = params.fGain](Index y, Index x) { return gain * FastExp2(4 * Clamp(mask(y, x), -16, 16)); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ExposureKernels) {
  KERNEL_FORM(ExposureHighlights32, kAVX, kAVX2);
  KERNEL_FORM(ExposureCurves32, kAVX, kAVX2);
  KERNEL_FORM(ExposureCurvesMasked32, kAVX, kAVX2);
}
