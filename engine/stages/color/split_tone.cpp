#include "stages/color/split_tone.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/core/scalar.h"
#include "settings/adjust/parametric_curve.h"
#include "settings/params.h"
#include "stages/tone/curves.h"
#include "stages/tone/rgb_tone.h"

namespace {

using Slopes = std::array<double, 3>;

constexpr double kSteepest = 2.5;
constexpr double kFlattestAtBlack = 0.05;
constexpr double kFlattestAtWhite = 0.2;

/// The slopes of the three channels' curves at one end. They differ by `spread` between the channel of which the hue
/// has most and the one that it lacks, and keep the luminance as far as their limits allow.
Slopes TintSlopes(double degrees, double spread, double flattest) {
  constexpr double kRedWeight = 0.2880859375, kGreenWeight = 0.7119140625;
  Slopes shares;
  for (size_t k = 0; k < 3; ++k) {
    shares[k] = Clamp01(2 - std::abs(std::remainder(degrees - 120.0 * static_cast<double>(k), 360)) / 60);
  }
  double base = Clamp(1 - (kRedWeight * shares[0] + kGreenWeight * shares[1]) * spread, flattest, kSteepest);
  base = std::max(flattest - spread, std::min(base, kSteepest - spread));
  return {base + spread * shares[0], base + spread * shares[1], base + spread * shares[2]};
}

/// The cubic with the given slopes at its ends, applied to values whose balance point has been moved to a half.
class zv_split_tone_function final : public dng_1d_function {
 public:
  zv_split_tone_function(double pivot, double shadowSlope, double highlightSlope)
      : fBalance(pivot), fShadowSlope(shadowSlope), fBend(3 - highlightSlope - shadowSlope) {}

  double Evaluate(double x) const override {
    const double d = fBalance.Evaluate(x);
    return fBalance.EvaluateInverse(d * ((d * fBend + fShadowSlope) * (1 - d) + d * d));
  }

 private:
  zv_div_map fBalance;
  double fShadowSlope;
  double fBend;
};

/// While a hue or the balance is visualised, the tint that it acts on is shown at full strength.
double Strength(const zv_params& params, Setting saturation, Setting hue) {
  const zv_setting_array<bool>& visualized = params.fView.fVisualized;
  if (visualized[hue] || visualized[Setting::kSplitToningBalance]) return 1;
  return Clamp01(params.fAdjust.ValueOrNeutral(saturation) / 100.0);
}

}  // namespace

void AppendStage_SplitTone(zv_pipe& pipe, const zv_params& params) {
  using enum Setting;
  const double shadowStrength = Strength(params, kSplitToningShadowSaturation, kSplitToningShadowHue);
  const double highlightStrength = Strength(params, kSplitToningHighlightSaturation, kSplitToningHighlightHue);
  if (shadowStrength == 0 && highlightStrength == 0) return;

  // A channel is brighter near white where its curve is flatter.
  const zv_adjust_params& adjust = params.fAdjust;
  const Slopes shadows = TintSlopes(adjust.ValueOrNeutral(kSplitToningShadowHue),
                                    (kSteepest - kFlattestAtBlack) * shadowStrength, kFlattestAtBlack);
  const Slopes highlights = TintSlopes(adjust.ValueOrNeutral(kSplitToningHighlightHue),
                                       (kFlattestAtWhite - kSteepest) * highlightStrength, kFlattestAtWhite);
  const double pivot = DecodeSRGB(0.5 - 0.4 * Clamp(adjust.ValueOrNeutral(kSplitToningBalance) / 100.0, -1, 1));
  const auto curve = [&](size_t plane) { return zv_split_tone_function(pivot, shadows[plane], highlights[plane]); };
  // The coarser and the final pass of one move share the tables.
  dng_md5_printer key;
  key.Process("split tone");
  key.ProcessValues(pivot, shadows[0], shadows[1], shadows[2], highlights[0], highlights[1], highlights[2]);
  AppendStage_RGBCurveTables(pipe, curve(0), curve(1), curve(2), /*subsample=*/false, key.Result());
}
