/*
 * Maps a level, in stops, to a new one under shadows, recovery and clarity. Each end of the tonal
 * range has five levels, from its extreme in toward the key, and slider amounts become shares of
 * the four steps between them. Evaluate walks a pixel through the anchors of these steps, taking
 * the rising shares from shadows and the falling ones from recovery. The constructor measures the
 * picture and finds where recovery brings its brightest level down to white.
 */
#include "stages/tone/local/early_tone_curve.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "stages/tone/exposure_params.h"

namespace {

double Slope(double rise, double run) { return run != 0 ? rise / run : 0; }

std::array<double, 5> StepLevels(double key, double end, double flatEnd, double outward) {
  // The floor of an eighth of a stop keeps the levels apart from the key even in a flat picture,
  // so later divisions by these distances stay finite.
  const auto distance = [=](double level) { return std::max(0.125, (level - key) * outward); };
  // With key -3, end 0, flat end -1 and outward 1, the flat distance is 2 and `first` is 1.75. The
  // levels become 0, -1.25, -2.125, -2.5625 and -2.78125.
  const double first = std::max(distance(flatEnd) - 0.25, 0.1 * distance(flatEnd)) * outward;
  return {key + distance(end) * outward, key + first, key + first / 2, key + first / 4, key + first / 8};
}

std::array<double, 4> UnitSlices(double amount) {
  // An amount of 2.5 gives 1, 1, 0.5 and 0. A negative amount stays whole in the first slice, and
  // the last slice has no upper limit.
  return {std::min(amount, 1.0), Clamp01(amount - 1), Clamp01(amount - 2), std::max(amount - 3, 0.0)};
}

/// Where the first two steps of an amount of highlight recovery, 0..1, take the brightest level.
class zv_recover_curve final : public dng_1d_function {
 public:
  zv_recover_curve(const zv_amount_curve& curve, double brightest, double afterFirst, double afterSecond)
      : fCurve(curve), fBrightest(brightest), fAfterFirst(afterFirst), fAfterSecond(afterSecond) {}

  double Evaluate(double x) const override {
    // The argument is doubled because a slider at 1 means an amount of 2, which is two whole
    // steps.
    const double steps = fCurve.Evaluate(2 * x), first = std::min(steps, 1.0);
    return Lerp(Lerp(fBrightest, fAfterFirst, first), fAfterSecond, steps - first);
  }

 private:
  // Held by reference, so the amount curve must outlive this object.
  const zv_amount_curve& fCurve;
  double fBrightest, fAfterFirst, fAfterSecond;
};

/// Lets a local amount of shadows move even the darkest levels, by tilting the twenty stops below white.
double TiltDeepShadows(double level, double amount) {
  constexpr double kDepth = 20;
  if (amount == 0 || level > 0) return level;
  // Each unit of amount is worth two stops at the bottom: with 0.5, a level of -10 becomes -9.5.
  // White stays put, so the tilt joins the untouched levels above it without a jump.
  const double moved = kDepth - 2 * std::abs(amount);
  return amount > 0 ? level * moved / kDepth : level * kDepth / moved;
}

}  // namespace

zv_amount_curve::zv_amount_curve(const std::array<double, 5>& levels) : fLevels(levels) {
  for (size_t i = 0; i < levels.size(); ++i) fSpline.Add(static_cast<double>(i), levels[i]);
  fSpline.Solve();
}

double zv_amount_curve::Evaluate(double x) const {
  // A whole number belongs to the step that ends there: 1 uses step 0 and 2.5 uses step 2. Whole
  // amounts come back unchanged, and the spline only bends what lies between.
  const auto step = static_cast<size_t>(Clamp(std::ceil(x) - 1, 0, 3));
  const double span = fLevels[step + 1] - fLevels[step];
  return span != 0 ? static_cast<double>(step) + (fSpline.Evaluate(x) - fLevels[step]) / span : x;
}

zv_early_tone_curve::End::End(double key, double end, double flatEnd, double outward)
    : fLevels(StepLevels(key, end, flatEnd, outward)), fCurve(fLevels) {}

zv_early_tone_curve::zv_early_tone_curve(const zv_image_stats& source, const zv_image_stats& flat,
                                         const zv_exposure_params& exposure, const zv_early_tone_amounts& amounts)
    : fAmounts(amounts),
      fKey(source.fKey),
      fLow(source.fRangeP0_01),
      fHigh(source.fRangeP99_99),
      fShadows(fKey, fLow, flat.fRangeP0_01, -1),
      fHighlights(fKey, fHigh, flat.fRangeP99_99, 1),
      fHeadroom(exposure.fHighlightStops),
      fExposure(exposure.fHighlightStops + exposure.fGainStops),
      fFalloff(-1 / Square(Clamp(0.125 + (fHigh - fLow - 2) / 32, 0.125, 0.25))),
      fFlatness(Clamp01(1.25 - std::abs(amounts.fShadows - amounts.fRecovery))) {
  // Both sliders at their lower ends stretch the picture over at least twelve stops.
  const auto stretched = [](const End& end) { return 3 * end.fLevels[0] - 2 * end.fLevels[1]; };
  // Extrapolates each end to an amount of -2, which is a slider at -1. If the ends would then lie
  // 8 stops apart, the gain is 1.5.
  fStretchGain = std::max(1.0, 12 / std::max(stretched(fHighlights) - stretched(fShadows), 0x1p-15));
  FindRecoveryLimit();
}

void zv_early_tone_curve::FindRecoveryLimit() {
  const double white = -fExposure;
  if (!(white > fHighlights.fLevels[1] || white > fHighlights.fLevels[2])) return;
  fRecoveryFloor = Clamp01((fHigh - white) / std::max(fKey - white, 0x1p-16));
  const zv_recover_curve curve(fHighlights.fCurve, fHigh, Anchor(0, fHigh), Anchor(1, fHigh));
  // Twice the inverse, to return from the curve's 0..1 to the amounts that HighlightShares
  // receives.
  fRecoveryLimit = std::max(2 * curve.EvaluateInverse(white), 0.0);
}

double zv_early_tone_curve::Anchor(size_t step, double level) const {
  const End& end = level < fKey ? fShadows : fHighlights;
  // Scales the distance from the key, which itself never moves. With key -3, end 0 and a first
  // step to -1.25, a level of -1.5 goes to -2.125.
  return fKey + (level - fKey) * Slope(end.fLevels[step + 1] - fKey, end.fLevels[0] - fKey);
}

zv_early_tone_curve::Shares zv_early_tone_curve::Stretch(double amount) const {
  // A negative share of the first step pushes levels away from the anchor. The extra gain comes in
  // gradually and is complete at an amount of -2.
  return {amount * Lerp(1.0, fStretchGain, Clamp01(-0.5 * amount)), 0, 0, 0};
}

zv_early_tone_curve::Shares zv_early_tone_curve::ShadowShares(double level, double amount) const {
  if (amount <= 0) return Stretch(amount);
  const double weight = Clamp(0.15 + (level - fLow) * Slope(0.85, fKey - fLow), 0.15, 1);
  return UnitSlices(fShadows.fCurve.Evaluate(std::pow(weight, 1 / 2.2) * amount * 1.2));
}

zv_early_tone_curve::Shares zv_early_tone_curve::HighlightShares(double level, double amount) const {
  if (amount <= 0) {
    // Brightening is full at the key and fades above it. The divisor is at most -1, so it cannot
    // reach 0.
    const double weight = Clamp01(1 + (level - fKey) * 0.9 / (fKey - std::max(-fHeadroom, fKey + 1)));
    return Stretch(std::pow(weight, 1 / 1.4) * amount);
  }
  if (amount > fRecoveryLimit) {
    const double bias = 0.3 + 0.35 * Clamp01(0.5 * amount);
    const double weight = Clamp(1 + (level - fKey) * Slope(1 - fRecoveryFloor, fKey - fHigh), fRecoveryFloor, 1);
    const double scaled = weight * 4 * bias / (1 - bias);
    // Past the limit, tones near the key get the full amount while a weight of 0 stays at the
    // limit. A weight of 0.5 with amount 2 goes about 88% of the way.
    amount = Lerp(fRecoveryLimit, amount, scaled / (scaled + 1 - weight));
  }
  return UnitSlices(fHighlights.fCurve.Evaluate(amount));
}

double zv_early_tone_curve::Evaluate(double level, double mask, const zv_early_tone_amounts& local) const {
  const Shares rising = ShadowShares(level, 2 * (local.fShadows + fAmounts.fShadows));
  const Shares falling = HighlightShares(level, 2 * (local.fRecovery + fAmounts.fRecovery));
  // Chosen so that, without clarity, the first step's whole way is exactly `mask`.
  const double detail = level + mask - Anchor(0, level);

  // Takes the steps toward the anchors with that much detail. `ease` weighs a step by its length.
  const auto walk = [&](double from, double keptDetail, auto ease) {
    for (size_t step = 0; step < kSteps; ++step) {
      // Measured from where the previous step ended, so the steps cannot be reordered.
      const double way = Anchor(step, level) + keptDetail - from;
      from += way * ease(way) * (way < 0 ? falling[step] : rising[step]);
    }
    return from;
  };

  // Clarity fades out toward the tones that will come out black or white.
  double clarity = std::max(local.fClarity + fAmounts.fClarity, 0.0);
  if (clarity > 0) {
    // Output levels from -8 to 0 stops map to -1..1. Clarity is whole at -4, about 0.66 at -1, and
    // gone at both ends.
    const double position = Clamp((walk(level, detail, [](double) { return 1.0; }) + fExposure + 8) / 4 - 1, -1, 1);
    clarity *= Square(Square(1 - std::pow(position, 8)));
  }
  const double boost = clarity * detail;
  // Short steps are damped when shadows and recovery differ strongly; within 0.25 of each other,
  // fFlatness is 1 and every step counts fully.
  const double mapped = walk(level + (boost > 0 ? 2 * boost : boost), detail + boost,
                             [this](double way) { return Lerp(1 - std::exp(Square(way) * fFalloff), 1, fFlatness); });
  return TiltDeepShadows(mapped, local.fShadows);
}
