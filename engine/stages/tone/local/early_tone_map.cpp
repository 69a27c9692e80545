/*
 * Scales pixels by the ratio of their luminance after the early tone curve to that before it. The
 * constructor samples that ratio over level and mask value, both in stops, and Apply interpolates
 * between the samples, evaluating the curve itself only for pixels outside the table. ApplyLocal
 * evaluates the curve at each pixel, since its amounts can differ from one pixel to the next and
 * the table holds none of them.
 */
#include "stages/tone/local/early_tone_map.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "kernels/exp2.h"
#include "stages/tone/local/luminance.h"
#include "stages/tone/local/tone_mask.h"

namespace {

constexpr double kSamplesPerStop = 16;
constexpr double kMaxLevel = 120;

}  // namespace

// An empty or reversed range still gets a span of 0.001, so PositionOf never divides by zero. A
// span of 10.3 stops asks for 164.8 intervals, which becomes 165 and then 166.
zv_early_tone_map::Axis::Axis(double low, double high)
    : fLow(low),
      fSpan(Clamp(high - low, 0.001, kMaxLevel)),
      fIntervals(RoundUpToMultiple(CeilTo<int32_t>(fSpan * kSamplesPerStop), 2)) {}

double zv_early_tone_map::Axis::ValueAt(int32_t index) const { return fLow + fSpan * index / fIntervals; }

zv_early_tone_map::zv_early_tone_map(const ToneMapParams& params, const zv_tone_mask& mask,
                                     const zv_exposure_params& exposure)
    : fCurve(mask.fSourceStats, mask.fMaskStats, exposure, {params.fAmountA, -params.fAmountB, params.fStrength}),
      fFloor(params.fLogOffset),
      fMinDivisor(params.fFloor),
      fLevels(std::max<double>(fCurve.ShadowEnd() - 0.5, params.fBlackLog), fCurve.HighlightEnd() + 0.5),
      fMaskValues(mask.fMin, mask.fMax) {
  for (int32_t row = 0; row <= fLevels.fIntervals; ++row) {
    // The row at the black level can have a luminance of 0, so the divisor is held at 2^-15 or
    // more.
    const double level = fLevels.ValueAt(row), before = std::max(LuminanceOf(level), 0x1p-15);
    // Each row holds fIntervals + 1 samples, which is the stride that Gain reads with.
    for (int32_t col = 0; col <= fMaskValues.fIntervals; ++col) {
      fGains.push_back(static_cast<float>(LuminanceOf(fCurve.Evaluate(level, fMaskValues.ValueAt(col))) / before));
    }
  }
}

// Negative luminance counts as black. With a floor of 0.25, 0.75 becomes level 0, which
// LuminanceOf turns back into 0.75.
double zv_early_tone_map::LevelOf(float luminance) const {
  return std::log2(Clamp(luminance, 0, kMaxToneLuminance) + fFloor);
}

double zv_early_tone_map::LuminanceOf(double level) const {
  return std::max(std::exp2(Clamp(level, -kMaxLevel, kMaxLevel)) - fFloor, 0.0);
}

double zv_early_tone_map::Gain(float luminance, float mask) const {
  const double level = LevelOf(luminance);
  const double y = fLevels.PositionOf(level), x = fMaskValues.PositionOf(mask);
  if (!fLevels.Holds(y) || !fMaskValues.Holds(x)) {
    return LuminanceOf(fCurve.Evaluate(level, mask)) / std::max<double>(luminance, fMinDivisor);
  }
  // A position on the last sample belongs to the cell before it, with a fraction of 1, so that the
  // cell's far corners stay inside the table.
  const int32_t row = TableIndex(y, fLevels.fIntervals - 1), col = TableIndex(x, fMaskValues.fIntervals - 1);
  const auto cell = PlaneView<const float>{fGains.data(), fMaskValues.fIntervals + 1}.At(row, col);
  return Lerp(Lerp<double>(cell(0, 0), cell(0, 1), x - col), Lerp<double>(cell(1, 0), cell(1, 1), x - col), y - row);
}

void zv_early_tone_map::Apply(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size) const {
  for (uint32_t y = 0; y < size.fRows; ++y) {
    for (uint32_t x = 0; x < size.fCols; ++x) {
      const auto [r, g, b] = image.Load(y, x);
      const auto gain = static_cast<float>(Gain(ToneLuminance(r, g, b), mask(y, x)));
      image.Store(y, x, {r * gain, g * gain, b * gain});
    }
  }
}

void zv_early_tone_map::ApplyLocal(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size,
                                   const LocalToneMapAmounts& local, bool luminanceOnly) const {
  for (uint32_t y = 0; y < size.fRows; ++y) {
    for (uint32_t x = 0; x < size.fCols; ++x) {
      const auto amount = [=](PlaneView<const float> plane) { return plane ? Exp2Rolloff(plane(y, x)) : 0.0; };
      std::array<float, 3> color = image.Load(y, x);
      const float before = ToneLuminance(color[0], color[1], color[2]);
      // Highlights change sign here as in the constructor, because positive recovery darkens.
      const double after = LuminanceOf(fCurve.Evaluate(
          LevelOf(before), mask(y, x), {amount(local.fAmountA), -amount(local.fAmountB), amount(local.fStrength)}));
      const double gain = after / std::max<double>(before, fMinDivisor);
      for (float& sample : color) {
        sample = static_cast<float>(luminanceOnly ? Clamp01(after) : std::max(sample * gain, 0.0));
      }
      image.Store(y, x, color);
    }
  }
}
