/*
 * Makes the one-channel table steps for a profile's curves, from samples or from a formula. Each
 * formula curve passes through MakeFormulaStep, which keeps the parameters beside a table filled
 * from the same function. Without over-range the step runs in sampled mode, and otherwise in the
 * mode its maker names. Sampled curves are resampled by interpolation instead, and get a fitted
 * extrapolation when over range.
 */
#include <algorithm>
#include <cmath>
#include <tuple>

#include "color/core/result.h"
#include "color/steps/table_step.h"

namespace {

using enum HuxCurveMode;

template <class Function>
ICCTableStep MakeFormulaStep(uint32_t channel, HuxCurveMode overRangeMode, const std::array<double, 7>& parameters,
                             ICCCurveOptions options, Function function) {
  // The first parameter is the gamma; zero, negative and NaN all fail this test.
  RequireProfile(parameters[0] > 0);
  // The seven values fill HuxCurveFormula in the order of its members, gamma, a, b, c, d, e, f,
  // and leave twiceOrigin at 0.
  const auto formula = std::apply([](auto... p) { return HuxCurveFormula{static_cast<float>(p)...}; }, parameters);
  auto step = std::make_unique<ICCStep1DTable>(channel, options.fOverRange ? overRangeMode : kSampled,
                                               ICCStep1DTable::kSmall, formula);
  step->Fill(function);
  if (options.fRegularize) step->Regularize();
  return step;
}

// A negative base with a fractional exponent would give NaN, so it counts as 0, as in
// HuxCurveFormula.
double PowerOfPositive(double base, double gamma) { return base > 0 ? std::pow(base, gamma) : 0; }

/// The first and last interval between the stretches that are clipped to black or white.
std::pair<int32_t, int32_t> UnclippedIntervals(std::span<const uint16_t> samples) {
  const auto isClipped = [&](int32_t i) {
    return samples[i] == samples[i + 1] && (samples[i] == 0 || samples[i] == UINT16_MAX);
  };
  // Needs at least two samples. For 0, 0, 0, 30000, 65535, 65535 the result is intervals 2 and 3.
  // A wholly clipped table still keeps one interval.
  int32_t first = 0, last = static_cast<int32_t>(samples.size()) - 2;
  while (first < last && isClipped(first)) ++first;
  while (last > first && isClipped(last)) --last;
  return {first, last};
}

}  // namespace

ICCTableStep MakeTableFromSamples(uint32_t channel, std::span<const uint16_t> samples, ICCCurveOptions options) {
  const auto count = static_cast<uint32_t>(samples.size());
  if (count == 0) return MakeScaleTableStep(channel, 1, false);
  // A lone sample is a gamma in 256ths: 512 stands for 2.0. A sample of 0 is refused by
  // MakeFormulaStep.
  if (count == 1) return MakeGammaTableStep(channel, samples[0] / 256.0, {options.fOverRange, true});

  // Clipped ends give way to the continued slope, which keeps the curve invertible; results are clipped anyway.
  const auto [first, last] =
      options.fOverRange ? std::pair<int32_t, int32_t>(0, count - 2) : UnclippedIntervals(samples);
  auto step = std::make_unique<ICCStep1DTable>(channel, options.fOverRange ? kExtended : kSampled,
                                               std::max(count, ICCStep1DTable::kSmall));
  step->Fill([&, first = first, last = last](double x) {
    const double position = x * (count - 1);
    // The clamp keeps i + 1 within the samples at x = 1. Outside the chosen intervals the fraction
    // leaves 0..1, so Lerp continues the slope: in the example above, x = 0 gives i = 2 and a
    // fraction of -2.
    const int32_t i = std::clamp(static_cast<int32_t>(position), first, last);
    return Lerp<double>(samples[i], samples[i + 1], position - i) / UINT16_MAX;
  });
  // The fit follows Fill because it continues the samples stored there.
  if (options.fOverRange) step->FitExtrapolation(options.fTrimTail);
  return step;
}

ICCTableStep MakeGammaTableStep(uint32_t channel, double gamma, ICCCurveOptions options) {
  return MakeFormulaStep(channel, gamma == 0.5 ? kSquareRoot : kGamma, {gamma, 1}, options,
                         [=](double x) { return std::pow(x, gamma); });
}

ICCTableStep MakeOffsetGammaStep(uint32_t channel, double g, double a, double b, double c, ICCCurveOptions options) {
  // The function below divides by a to find where the base reaches 0.
  RequireProfile(a != 0);
  // The constant serves as both e and f with a slope of 0, so inputs below d = 0 give c.
  return MakeFormulaStep(channel, kFormula, {g, a, b, 0, 0, c, c}, options,
                         [=](double x) { return x < -b / a ? c : PowerOfPositive(a * x + b, g) + c; });
}

ICCTableStep MakeSegmentedGammaStep(uint32_t channel, const std::array<double, 7>& parameters,
                                    ICCCurveOptions options) {
  return MakeFormulaStep(channel, kFormula, parameters, options, [&](double x) {
    const auto& [g, a, b, c, d, e, f] = parameters;
    return x < d ? c * x + f : PowerOfPositive(a * x + b, g) + e;
  });
}

ICCTableStep MakeScaleTableStep(uint32_t channel, double factor, bool overRange) {
  // A table holds nothing above 2, so over range a formula serves.
  if (overRange) return MakeSegmentedGammaStep(channel, {1, factor, 0, factor}, {.fOverRange = true});
  // Over range, the formula above has gamma 1 and the factor as both a and c, which makes one
  // straight line through 0.
  return MakeFunctionTableStep(channel, false, [=](double x) { return x * factor; });
}
