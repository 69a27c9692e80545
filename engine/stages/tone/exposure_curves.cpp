/*
 * Decides how exposure is split between plain gain, highlight roll-off and whites, and builds the
 * curves for whites and blacks. Rebalance has to come first, because it settles the gain, the
 * highlight stops and the whites amount that the other functions read. Tones then pass through
 * gain, roll-off, whites and blacks in that order, so the limits for the blacks are found by
 * sending measured tones through the earlier steps. The tone statistics are in stops, hence the
 * many calls of exp2.
 */
#include "stages/tone/exposure_curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "settings/adjust/adjust_params.h"
#include "stages/tone/exposure_params.h"

namespace {

/// Keeps black and white, and darkens most near the top.
class zv_white_reduce_curve final : public dng_1d_function {
 public:
  explicit zv_white_reduce_curve(double exponent) : fExponent(exponent) {}
  // The change is weighted by x, so dark tones hardly move. With an exponent of sqrt(3), 0.5 goes
  // to about 0.40; an exponent of 1 changes nothing.
  double Evaluate(double x) const override { return (std::pow(x, fExponent) - x) * x + x; }

 private:
  double fExponent;
};

/// Sends the clip level to 1, and keeps the slope at black.
class zv_white_expand_pinned_curve final : public dng_1d_function {
 public:
  explicit zv_white_expand_pinned_curve(double clip) : fClipSquared(clip * clip) {}
  // At x = clip the fraction is (1 / clip + 1) * clip / (clip + 1) = 1, and the minimum holds it
  // there beyond. With a clip of 0.5, 0.25 goes to 0.4; a clip of 1 gives x back.
  double Evaluate(double x) const override { return std::min((x / fClipSquared + 1) * x / (x + 1), 1.0); }

 private:
  double fClipSquared;
};

/// Where a linear value stands when the blacks are applied.
double BeforeBlacks(const zv_exposure_params& exposure, double x) {
  const double exposed = ThroughHighlights(exposure, x);
  const auto whites = MakeWhiteCurve(exposure);
  return whites ? whites->Evaluate(exposed) : exposed;
}

/// From -1 to 1; positive for darker blacks.
double BlackAmount(const zv_adjust_params& adjust) {
  // The sign is turned round: a setting of -50 gives 0.5.
  return Clamp(-0.01 * adjust.ValueOrNeutral(Setting::kBlacks2012), -1, 1);
}

/// These profiles were tuned for the black level of the older process.
bool IsPlainCameraMatchingProfile(const dng_camera_profile& profile) {
  constexpr std::string_view kNames[] = {"Camera Standard",   "Camera Portrait",   "Camera Faithful",
                                         "Camera Neutral",    "Camera Landscape",  "Camera D2X Mode 1",
                                         "Camera D2X Mode 2", "Camera D2X Mode 3", "Camera Vivid"};
  // Names are matched by their beginning, and every other condition must hold too, so a profile
  // with a baseline offset or another table encoding does not count.
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view name) { return profile.Name().StartsWith(name); }) &&
         profile.Copyright().Contains("Corvane Systems") && profile.HueSatMapEncoding() == kTableEncodingLinear &&
         profile.LookTableEncoding() == kTableEncodingLinear && profile.DefaultBlackRender() == kBlackRenderAuto &&
         profile.BaselineExposureOffset().As_real64() == 0;
}

/// What the darkest blacks take away: two stops above the darkest tones, but not more than half the range.
double LargestFlare(const zv_exposure_params& exposure) {
  const double low = exposure.fToneMappedStats.Get().fRangeP0_01;
  const double middle = (low + exposure.fToneMappedStats.Get().fRangeP99_99) / 2;
  // With the darkest tones at -8 stops and the brightest at -1, the middle is -4.5 and -6 is
  // taken, which is 1/64 before exposure. If exposure left it there, the lower limit would raise
  // it to 1/16.
  return Clamp(BeforeBlacks(exposure, std::exp2(std::min(low + 2, middle))), 1.0 / 16, 0.9);
}

}  // namespace

// Keeps the sum of gain and highlight stops, and only shifts stops between the two.
void Rebalance(zv_exposure_params& exposure) {
  double& gain = exposure.fGainStops;
  double& highlights = exposure.fHighlightStops;
  if (const double total = gain + highlights; total > 0) {
    // Gain gets what the brightest tones have room for, less one stop, and the roll-off gets the
    // rest. With a total of 2, a headroom of 0 and brightest tones at -2.5, gain is 1.5 and
    // highlights 0.5.
    gain = Clamp(exposure.fLumaHeadroom - exposure.fToneMappedStats.Get().fRangeP99_99 - 1, 0, total);
    highlights = total - gain;
  }
  const double whites = exposure.fWhites;
  // Positive whites turn roll-off into gain, negative ones gain into roll-off, as far as there is
  // some to move. From 1.5 and 0.5, whites of 0.3 lead to 1.8 and 0.2; whites of -1 lead to 0.5
  // and 1.5.
  const double moved = whites < 0 ? -Clamp(gain, 0, -whites) : std::min(highlights, whites);
  gain += moved;
  highlights -= moved;
  // The opposite sign is what MakeWhiteCurve expects: a positive amount darkens.
  exposure.fWhitesAmount = -whites;
}

double ThroughHighlights(const zv_exposure_params& exposure, double x) {
  // Clamped after the gain, so the roll-off curve gets values within 0..1.
  return zv_exposure_rolloff_curve(exposure.fHighlightStops).Evaluate(Clamp01(x * std::exp2(exposure.fGainStops)));
}

double WhiteClip(const zv_exposure_params& exposure) {
  if (exposure.fWhites <= 0) return 1;
  const double low = exposure.fToneMappedStats.Get().fRangeP1;
  const double high = exposure.fToneMappedStats.Get().fRangeP99;
  // At most one stop below the bright end: a range from -7 to -1 gives -2, a linear 0.25.
  const double bright = std::max(high - Clamp01((high - low) / 5), Lerp(low, high, 0.75));
  const double level = Clamp(ThroughHighlights(exposure, std::exp2(bright)), 0, 0.5);
  // The exponent grows from 0 to 1 as whites go from 0 to 2, moving the clip from 1 down to the
  // level. For a level of 0.25, whites of 1 give about 0.59. A level of 0 yields a clip of 0,
  // which MakeWhiteCurve refuses.
  return std::pow(level, std::pow(exposure.fWhites / 2, std::numbers::sqrt2));
}

std::unique_ptr<dng_1d_function> MakeWhiteCurve(const zv_exposure_params& exposure) {
  const double amount = exposure.fWhitesAmount;
  // Null stands for no change, and callers must check for it.
  if (amount == 0) return nullptr;
  if (amount > 0) return std::make_unique<zv_white_reduce_curve>(std::pow(std::numbers::sqrt3, amount));
  const double clip = WhiteClip(exposure);
  Require(clip > 0, "whiteClip must be positive.");
  return std::make_unique<zv_white_expand_pinned_curve>(clip);
}

double zv_black_subtract_curve::Evaluate(double x) const {
  // The hard cut comes first and the rest is stretched back to 0..1, so the soft black applies to
  // the stretched value. The hard black must be below 1.
  x = Clamp01((x - fHardBlack) / (1 - fHardBlack));
  const double start = fSoftBlack * fToeStart;
  const double end = (1 + fSoftBlack) / 2;
  // Also catches x = 0 without a soft black, where the root below would divide 0 by 0.
  if (x <= start) return 0;
  // Above the toe this is the straight line from the soft black to 1. It has the value 0.5 at
  // `end`, where the arc meets it.
  if (x >= end) return (x - fSoftBlack) / (1 - fSoftBlack);
  // The toe is the Bezier arc from (start, 0) by way of (black, 0) to (end, 0.5). This form of the root also holds
  // where the arc's x is linear in t.
  const double linear = fSoftBlack - start;
  const double quadratic = start - 2 * fSoftBlack + end;
  // With a soft black of 0.2 and a toe start of 0.5, the arc runs from 0.1 to 0.6. For x = 0.2, t
  // is 0.1 / (0.1 + 0.2) = 1/3 and the result about 0.056, where the straight line would give 0.
  const double t = (x - start) / (linear + std::sqrt(linear * linear + quadratic * (x - start)));
  return t * t / 2;
}

zv_black_lift_curve::zv_black_lift_curve(double fraction) : fFraction(fraction), fGain(fraction) {
  Require(fraction >= 0 && fraction <= 1, "Bad frac in zv_black_lift_curve.");
}

double zv_black_lift_curve::Evaluate(double x) const {
  const auto [encoded, decoded] = EncodeSRGBAtSamples(x);
  // Blends gain times x with x itself, weighted by x: the gain acts fully near black and fades out
  // towards 1, which stays put. A gain of 1 gives x back.
  return x * x + fGain.EvaluateDecoded(encoded, decoded) * x * (1 - x);
}

zv_black_flare ComputeBlackFlare(const zv_adjust_params& adjust, const zv_negative& negative,
                                 const zv_exposure_params& exposure) {
  constexpr double kDefaultFlare = 0.005;
  constexpr double kDefaultFlareAmount = 0.25;
  const dng_camera_profile* profile = negative.ProfileByID(adjust.fCameraProfile);
  const bool matchesCamera = negative.IsSceneReferred() && profile && IsPlainCameraMatchingProfile(*profile);
  const double usualFlare =
      matchesCamera ? SettingDefault(Setting::kShadows, DefaultsMode::kRaw) * 0.001 : kDefaultFlare;

  // A raw picture loses the usual flare with the slider at rest; a finished one has lost it already.
  const bool restsAtZero =
      negative.IsOutputReferred() || (profile && profile->DefaultBlackRender() == kBlackRenderNone);
  const double noFlare = restsAtZero ? 0 : -kDefaultFlareAmount;
  const double amount = BlackAmount(adjust);
  // On a raw picture, a setting of +25 gives neither lift nor flare, +50 a lift of 1/3 and +100 a
  // lift of 1. Darker settings get a flare instead, never both.
  if (amount <= noFlare) return {.fLift = (noFlare - amount) / (1 + noFlare)};
  return {.fFlare = MapParamToFlare(amount, {noFlare, noFlare + kDefaultFlareAmount, 1},
                                    {0, usualFlare, LargestFlare(exposure)})};
}

zv_black_curves MakeBlackCurves(const zv_adjust_params& adjust, const zv_negative& negative,
                                const zv_exposure_params& exposure) {
  const auto [lift, flare] = ComputeBlackFlare(adjust, negative, exposure);
  zv_black_curves curves;
  if (lift > 0) curves.fLift.emplace(std::min(lift / 4, 1.0));

  std::array<double, 3> blacks;
  for (size_t i = 0; i < blacks.size(); ++i) {
    const double tint = std::exp2(exposure.fStageExposure) * exposure.fShadowTint[i];
    // The two cuts combine as 1 - (1 - tint) * (1 - flare): 0.02 and 0.005 give 0.0249. The limit
    // of 0.99 keeps the curve's divisors above 0.
    blacks[i] = std::min(tint + flare - tint * flare, 0.99);
  }
  // A lift does not rule out subtraction, since a shadow tint can still call for it.
  if (*std::max_element(blacks.begin(), blacks.end()) <= 0) return curves;

  // Up to half a stop below the darkest tones there is nothing to lose by a sharp cut.
  const double darkest = BeforeBlacks(exposure, std::exp2(exposure.fToneMappedStats.Get().fRangeP0_01 - 0.5));
  // The toe starts at 0 unless the blacks are darkened, and reaches its limit of 0.5 at a setting
  // of -25.
  const double toeStart = Clamp(2 * BlackAmount(adjust), 0, 0.5);
  const auto subtract = [&](double black) {
    // A black of 0.03 with darkest tones at 0.01 is split into 0.01 hard and 0.02 soft. If the
    // darkest tones lie above the black, the whole cut is hard.
    const double hard = std::min(black, darkest);
    return zv_black_subtract_curve(hard, black - hard, toeStart);
  };
  curves.fSubtract = {subtract(blacks[0]), subtract(blacks[1]), subtract(blacks[2])};
  return curves;
}

double MapParamToFlare(double x, const std::array<double, 3>& xs, const std::array<double, 3>& ys) {
  constexpr double kTiny = 1e-8;
  const auto [x0, x1, x2] = xs;
  const auto [y0, y1, y2] = ys;
  Require(x0 < x1 && x1 < x2, "Bad order of params in MapParamToFlare");

  const double slope = (y1 - y0) / (x1 - x0);
  // Below x0 the line simply runs on; ComputeBlackFlare calls this only with x above x0.
  if (x <= x1) return y0 + slope * (x - x0);
  const double chord = (y2 - y1) / (x2 - x1);
  // The third point lies on the first line, so the arc would be straight. This also avoids 0 / 0
  // below when both slopes are 0.
  if (std::abs(slope - chord) < kTiny) return y1 + chord * (std::min(x, x2) - x1);

  // The arc's control point is where its tangents meet.
  const double endSlope = slope < chord ? 1.5 * std::tan(2 * std::atan(chord) - std::atan(slope)) : 0;
  // For points (-0.25, 0), (0, 0.005) and (1, 0.0625), the slope is 0.02 and the end slope about
  // 0.143, so the tangents meet at about x = 0.69.
  const double meeting = (slope * x1 - endSlope * x2 + y2 - y1) / (slope - endSlope);
  const double controlX = Clamp(meeting, x1 + kTiny, x2 - kTiny);
  // The control point stays on the first line even when clamped, so there is no kink at x1.
  return zv_quadratic_bezier(x1, y1, controlX, y1 + slope * (controlX - x1), x2, y2).Evaluate(x);
}
