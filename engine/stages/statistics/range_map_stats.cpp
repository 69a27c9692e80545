/*
 * Finds how a three-plane map must be stretched to fill 0..1, and which curve then evens out its
 * lightness. Control runs in a fixed chain: limits are measured on the RGB planes, the map is
 * stretched by them and turned into Lab, limits are measured again there, and a histogram of the
 * stretched lightness becomes a smoothed cumulative curve. Each step reads what the one before it
 * left in the statistics. A caller that already has the limits can run just the stretch and the
 * curve.
 */
#include "stages/statistics/range_map_stats.h"

#include <array>

#include "foundation/host/host.h"
#include "foundation/image/simple_image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/lab.h"
#include "render/stages/table.h"
#include "stages/statistics/image_stats.h"

namespace {

// Sets both the histogram's resolution and the spacing of the points in Smoothed, 1/32.
constexpr int32_t kBins = 32;

/// Level beyond its two points. Limits that enclose nothing give the identity.
dng_piecewise_linear NormalizeCurve(double low, double high) {
  dng_piecewise_linear curve;
  curve.Add(low < high ? low : 0, 0);
  curve.Add(low < high ? high : 1, 1);
  return curve;
}

/// A plane without a range keeps the limits 0 and 1. True where some plane has a range.
bool MeasureLimits(const dng_image& image, double floor, dng_vector& lows, dng_vector& highs) {
  bool someSpans = false;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const auto stats = zv_image_stats::Build(image, floor, {.fPlane = plane, .fFastOnly = true});
    // Using these percentiles instead of the extremes keeps a few stray pixels from setting the
    // stretch.
    if (stats.fRangeP0_01 >= stats.fRangeP99_99) continue;
    lows[plane] = stats.fRangeP0_01;
    highs[plane] = stats.fRangeP99_99;
    someSpans = true;
  }
  return someSpans;
}

std::unique_ptr<dng_image> NormalizeRGBToLab(dng_host& host, const zv_range_map_stats& stats, const dng_image& map) {
  auto lab = host.Make_dng_image(map.Bounds(), 3, PixelType::kFloat);
  zv_pipe pipe("rgb to lab");
  AppendStage_GetImage(pipe, map);
  // Each plane has its own curve, and all three must run before the Lab stage, which mixes the
  // planes and takes them as XYZ.
  for (uint32_t plane = 0; plane < 3; ++plane) {
    AppendStage_1dTablePlane(pipe, MakeRGBNormalizeCurve(stats, plane), 3, plane);
  }
  AppendStage_XYZToLab(pipe);
  AppendStage_PutImage(pipe, *lab);
  pipe.PrepareAndRun(host, map.Bounds());
  return lab;
}

// Weights neighbours 1, 2, 1: values 0.2, 0.2 and 0.6 give (0.2 + 0.4 + 0.6) / 4 = 0.3. The ends
// stay pinned, and the loop skips them so that no lookup leaves 0..1.
dng_piecewise_linear Smoothed(const dng_piecewise_linear& curve) {
  constexpr double kStep = 1.0 / kBins;
  dng_piecewise_linear smoothed;
  smoothed.Add(0, 0);
  for (int32_t i = 1; i < kBins; ++i) {
    const double x = i * kStep;
    smoothed.Add(x, (curve.Evaluate(x - kStep) + 2 * curve.Evaluate(x) + curve.Evaluate(x + kStep)) / 4);
  }
  smoothed.Add(1, 1);
  return smoothed;
}

dng_piecewise_linear ExtractLuminanceMap(dng_host& host, const zv_range_map_stats& stats, const dng_image& lab) {
  const dng_rect& area = lab.Bounds();
  dng_simple_image lightness(area, 1, PixelType::kFloat, host.Allocator());
  zv_pipe pipe("Extract normalized luminance map");
  AppendStage_GetImage(pipe, lab, 1);
  AppendStage_1dFunction(pipe, MakeLabNormalizeCurve(stats, 0), 1);
  AppendStage_PutImage(pipe, lightness);
  pipe.PrepareAndRun(host, area);

  // White itself falls into the extra bin, which the curve's last point stands for.
  std::array<uint32_t, kBins + 1> counts{};
  for (int32_t row = area.t; row < area.b; ++row) {
    for (const float value : std::span(lightness.Buffer().Pixel<float>(row, area.l), area.W())) {
      ++counts[TableIndex(value * kBins, kBins)];
    }
  }

  // Held to at least 1, so that an image of one pixel does not divide by zero.
  const auto total = static_cast<double>(std::max<uint64_t>(area.PixelCount() - 1, 1));
  dng_piecewise_linear curve;
  curve.Add(0, 0);
  double below = 0;
  for (int32_t bin = 0; bin < kBins; ++bin) {
    below += counts[bin];
    // The share counts the whole bin but sits at its centre, from 1/64 to 63/64, so no point
    // coincides with the fixed ends.
    curve.Add((bin + 0.5) / kBins, below / total);
  }
  curve.Add(1, 1);

  constexpr int kSmoothingPasses = 4;
  for (int pass = 0; pass < kSmoothingPasses; ++pass) curve = Smoothed(curve);
  return curve;
}

}  // namespace

zv_range_map_stats::zv_range_map_stats() : fLuminanceMap(NormalizeCurve(0, 1)) {}

dng_piecewise_linear MakeRGBNormalizeCurve(const zv_range_map_stats& stats, uint32_t plane) {
  return NormalizeCurve(stats.fRGBMin[plane], stats.fRGBMax[plane]);
}

dng_piecewise_linear MakeLabNormalizeCurve(const zv_range_map_stats& stats, uint32_t plane) {
  return NormalizeCurve(stats.fLabMin[plane], stats.fLabMax[plane]);
}

zv_range_map_stats BuildRangeMapStats(dng_host& host, const dng_image& map, double floor) {
  zv_range_map_stats stats;
  // The RGB limits must be stored before the Lab image is made, and the Lab limits before the
  // lightness is extracted.
  const bool rgbSpans = MeasureLimits(map, floor, stats.fRGBMin, stats.fRGBMax);
  const auto lab = NormalizeRGBToLab(host, stats, map);
  const bool labSpans = MeasureLimits(*lab, floor, stats.fLabMin, stats.fLabMax);
  stats.fSpans = rgbSpans || labSpans;
  stats.fLuminanceMap = ExtractLuminanceMap(host, stats, *lab);
  return stats;
}

// Reads the RGB limits and the Lab limits of plane 0; the luminance map inside `limits` is
// ignored.
dng_piecewise_linear BuildLuminanceCurve(dng_host& host, const zv_range_map_stats& limits, const dng_image& map) {
  return ExtractLuminanceMap(host, limits, *NormalizeRGBToLab(host, limits, map));
}
