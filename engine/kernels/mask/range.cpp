/*
 * Weakens a mask by how well each pixel's colour or lightness fits a selection, and measures how
 * tightly colours gather around a centre. The colour kernel scores a pixel with Match against
 * every sample and keeps the best score; the lightness kernel shapes a window with SmoothStep.
 * Both multiply the source mask by a factor between 0 and 1. The measuring kernel gathers weighted
 * sums over an ellipse and turns them into factors with Sharpness.
 */
#include "kernels/mask/range.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

float Match(const RangeMaskSample& sample, const Rgb& color) {
  constexpr Index kSegments = RangeMaskSample::kKnots - 1;
  std::array<float, kSegments> passed;
  // Holds how much of each segment lies below the colour's lightness. With knots 0.25 apart from
  // 0, a lightness of 0.6 gives 1, 1, 0.4, 0, so `atLightness` yields knot 2 plus 0.4 of the way
  // to knot 3. Beyond the ends it yields the end value.
  Unrolled<kSegments>(
      [&](Index j) { passed[j] = Clamp01((color[0] - sample.fLightness[j]) * sample.fInverseSpacing); });
  const auto atLightness = [&](const RangeMaskSample::AtKnots& values) {
    float value = values[0];
    Unrolled<kSegments>([&](Index j) { value += (values[j + 1] - values[j]) * passed[j]; });
    return value;
  };

  // Lightness adds to the distance only when it lies outside the knots.
  const float expected = Clamp(color[0], sample.fLightness.front(), sample.fLightness.back());
  const float distance = std::sqrt(Square(color[0] - expected) + Square(color[1] - atLightness(sample.fFirstColor)) +
                                   Square(color[2] - atLightness(sample.fSecondColor)));
  const float beyond = Min(Max(0.0f, distance - atLightness(sample.fRadius)) * sample.fScale, 2.0f);
  // A cubic falloff that is level at both ends: 1 at 0, 0.5 at 1 and 0 at 2.
  return Square(beyond - 2) * (beyond + 1) * 0.25f;
}

float SmoothStep(float t) { return t * t * (3 - 2 * t); }

/// A smooth form of min(1 / spread, 32), and never below 1.
float Sharpness(float spread) {
  constexpr float kSharpest = 32;
  // Avoids dividing by zero; the formula below is practically 32 here already.
  if (spread < 1e-5f) return kSharpest;
  const float relative = 1 / (spread * kSharpest);
  return Max(relative / std::sqrt(Square(relative) + 1) * kSharpest, 1.0f);
}

}  // namespace

void ColorRangeMask32(PlaneView<const float> src, PlaneView<float> dst, PlaneSet<const float, 3> map, AreaSize size,
                      const zv_range_mask_kernel_params& params) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    // Starts at zero because the samples are folded in with a maximum, one whole run at a time.
    Run<float> best{};
    for (const RangeMaskSample& sample : params.fSamples) {
      ForEachColumn(count, [&best, sample, run = map.At(y, left)](Index x) {
        best[x] = Max(Match(sample, run.Load(0, x)), best[x]);
      });
    }
    ForEachColumn(count, [&](Index x) { dst(y, left + x) = best[x] * src(y, left + x); });
  });
}

void LuminanceRangeMask32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const float> lightness,
                          AreaSize size, const zv_range_mask_kernel_params& params) {
  ForEachPixel(size, [=](Index y, Index x) {
    // With fLow = 0.2 and fLowFeather = 10, a lightness of 0.25 is halfway up the rise.
    const float rising = Clamp01((lightness(y, x) - params.fLow) * params.fLowFeather);
    const float falling = 1 - Clamp01((lightness(y, x) - params.fHigh) * params.fHighFeather);
    dst(y, x) = SmoothStep(Min(rising, falling)) * src(y, x);
  });
}

void ColorSpreadInEllipse32(PlaneSet<const float, 3> colors, AreaSize size, EllipseFrame frame,
                            std::array<float, 3> centre, std::array<float, 3>& sharpness) {
  Rgb sums{};
  float total = 0;
  for (Index y = 0; y < size.fRows; ++y) {
    const float vertical = Square((Coordinate(0, y) + frame.fStartY) / frame.fRadiusY);
    for (Index x = 0; x < size.fCols; ++x) {
      const float squaredRadius = Square((Coordinate(0, x) + frame.fStartX) / frame.fRadiusX) + vertical;
      if (squaredRadius > 1) continue;
      Rgb squares;
      for (size_t k = 0; k < 3; ++k) squares[k] = Square(colors[k](y, x) - centre[k]);
      // Strong departures near the rim count most; the centre itself counts for nothing.
      const float weight = Square((squares[0] + squares[1] + squares[2]) * squaredRadius);
      for (size_t k = 0; k < 3; ++k) sums[k] += Square(squares[k]) * weight;
      total += weight;
    }
  }
  // The spread is the fourth root of a weighted mean of fourth powers. If every colour departs by
  // 0.1 in one plane, that plane's spread is 0.1 and its sharpness about 9.5.
  if (total != 0)
    sharpness = EachChannel(sums, [=](float sum) { return Sharpness(std::sqrt(std::sqrt(sum / total))); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(RangeMaskKernels) {
  KERNEL_FORM(ColorRangeMask32, kAVX, kAVX2);
  KERNEL_FORM(LuminanceRangeMask32, kAVX, kAVX2);
}
