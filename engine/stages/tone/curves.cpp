/*
 * Evaluates tone curves from a few constants set at construction, as closed formulas or as cubic
 * pieces that join with matching slopes. Where a cubic or a spline has no simple inverse,
 * `SolveRising` searches for one, and it relies on the curve rising between the ends it is given.
 * The default curve and the two sets of sampled encodings are tables instead, filled on first use
 * and kept for the life of the program.
 */
#include "stages/tone/curves.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/core/scalar.h"
#include "foundation/math/curves.h"
#include "foundation/math/spline.h"
#include "render/stages/function_ids.h"

namespace {

constexpr double kGamma = 2.2;
constexpr double kSlopeMapKnee = 0.5;

constexpr double kStopsPerPart = 2;

/// The slope with which a gamma curve leaves black.
constexpr double kToeSlope = 32;

/// The default curve at every sixteenth, and where it reaches every sixteenth.
constexpr double kBaseCurveValues[] = {0.10433, 0.25961, 0.40389, 0.52069, 0.61436, 0.69035, 0.75289, 0.80486,
                                       0.84825, 0.88453, 0.91478, 0.93986, 0.96042, 0.97702, 0.99009};
// Entry i holds the x at which the curve reaches (i + 1) / 16, so the fourth, 0.12122, is where it
// reaches 0.25.
constexpr double kBaseCurvePlaces[] = {0.04292, 0.07152, 0.09710, 0.12122, 0.14652, 0.17393, 0.20412, 0.23787,
                                       0.27623, 0.32053, 0.37242, 0.43434, 0.51023, 0.60748, 0.74360};

// Takes points from both lists, since even steps in x lie far apart in y where the curve is steep.
// They interleave, (0.04292, 0.0625) coming before (0.0625, 0.10433), hence the sort by x.
dng_monotone_spline_solver BaseCurveSpline() {
  constexpr double kFirst = 1.0 / 1024;
  constexpr double kLast = 1023.0 / 1024;
  std::vector<std::pair<double, double>> points = {{0, 0},           {kFirst, 0.00078}, {0.00121, kFirst},
                                                   {0.99291, kLast}, {kLast, 0.99987},  {1, 1}};
  for (size_t i = 0; i < std::size(kBaseCurveValues); ++i) {
    const double sixteenth = static_cast<double>(i + 1) / 16;
    points.emplace_back(sixteenth, kBaseCurveValues[i]);
    points.emplace_back(kBaseCurvePlaces[i], sixteenth);
  }
  std::sort(points.begin(), points.end());

  dng_monotone_spline_solver spline;
  for (const auto& [x, y] : points) spline.Add(x, y);
  spline.Solve();
  return spline;
}

/// Where a rising curve reaches `y`, which lies between its values at the two ends, by false position.
double SolveRising(const dng_1d_function& curve, double y, double low, double high) {
  constexpr int kMaxSteps = 40;
  constexpr double kTolerance = 1e-12;
  double below = curve.Evaluate(low) - y;
  double above = curve.Evaluate(high) - y;
  // A `y` outside the curve's range gives the nearer end. Past these tests `below` is negative and
  // `above` positive, so the division in the loop cannot be by 0.
  if (!(below < 0)) return low;
  if (!(above > 0)) return high;

  double x = low;
  int lastSide = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    x = (low * above - high * below) / (above - below);
    const double error = curve.Evaluate(x) - y;
    if (std::abs(error) < kTolerance) break;
    // Halving the error of an end that has stayed put twice keeps the search from creeping.
    const int side = error < 0 ? -1 : 1;
    if (side == lastSide) (side < 0 ? above : below) /= 2;
    (side < 0 ? low : high) = x;
    (side < 0 ? below : above) = error;
    lastSide = side;
  }
  return x;
}

}  // namespace

// `std::pow` of a negative number to a fractional power is NaN, so such values bypass it.
double EncodeGamma22(double x) { return x > 0 ? std::pow(x, 1 / kGamma) : x; }
double DecodeGamma22(double x) { return x > 0 ? std::pow(x, kGamma) : x; }
double EncodeSRGB(double x) { return dng_function_GammaEncode_sRGB::Get().Evaluate(x); }
double DecodeSRGB(double x) { return dng_function_GammaEncode_sRGB::Get().EvaluateInverse(x); }

namespace {

/// The values of a function at the places where tables sample their curves.
template <typename Value>
class SampledPlaces {
 public:
  static constexpr uint32_t kIntervals = 4096;

  template <typename Function>
  explicit SampledPlaces(Function function) {
    for (uint32_t i = 0; i <= kIntervals; ++i) fValues[i] = function(static_cast<double>(i) / kIntervals);
  }

  /// The value at x if x is one of the places above 0. At 0 the sign of a zero may matter.
  const Value* At(double x) const {
    const double scaled = x * kIntervals;  // Exact: the places are multiples of a power of two.
    // The negated test also turns NaN away, and the bounds keep the cast in range. An x of 0.25
    // finds entry 1024, while 0.3 scales to 1228.8 and gets null.
    if (!(scaled > 0 && scaled <= kIntervals)) return nullptr;
    const auto index = static_cast<uint32_t>(scaled);
    return static_cast<double>(index) == scaled ? &fValues[index] : nullptr;
  }

 private:
  std::array<Value, kIntervals + 1> fValues;
};

}  // namespace

double EncodeGamma22AtSamples(double x) {
  static const auto& places = *new SampledPlaces<double>(EncodeGamma22);
  const double* value = places.At(x);
  return value ? *value : EncodeGamma22(x);
}

zv_srgb_pair EncodeSRGBAtSamples(double x) {
  // Decodes the encoded value rather than passing `v` through, because the round trip may differ
  // from `v` in its last bits.
  const auto pair = [](double v) {
    const double encoded = EncodeSRGB(v);
    return zv_srgb_pair{encoded, DecodeSRGB(encoded)};
  };
  static const auto& places = *new SampledPlaces<zv_srgb_pair>(pair);
  const zv_srgb_pair* value = places.At(x);
  return value ? *value : pair(x);
}

double zv_slope_map::Evaluate(double x) const { return EvaluateSlopeCurve(x, fSlope, kSlopeMapKnee); }
double zv_slope_map::EvaluateInverse(double y) const { return EvaluateSlopeCurve(y, 1 / fSlope, kSlopeMapKnee); }

// Two parabolas that meet at a half. The slope is 1 - 8 * `fAmount` at both ends and 1 + 8 *
// `fAmount` in the middle, so the curve rises throughout only while the amount stays within an
// eighth of 0.
double zv_curve_contrast::Evaluate(double x) const {
  return x <= 0.5 ? x + fAmount * (Square(4 * (x - 0.25)) - 1) : x + fAmount * (1 - Square(4 * (x - 0.75)));
}

// The parabola continues the straight part at a quarter in value and slope, and reaches 1 at 1.
// For a slope of 0.5, `fA` is 0.889 and `fB` and `fC` are 0.056, which gives 0.125 at a quarter.
zv_curve_exposure::zv_curve_exposure(double slope)
    : fSlope(slope), fA((1 - slope) * 16 / 9), fB(slope - fA / 2), fC(1 - fA - fB) {}

double zv_curve_exposure::Evaluate(double x) const { return x <= 0.25 ? x * fSlope : (fA * x + fB) * x + fC; }

// Each half is a hyperbola, and the slope must be above 0 to keep the denominators positive. A
// slope of 2 takes 0.25 to 0.167 and 0.75 to 0.833.
double zv_curve_mark_contrast::Evaluate(double x) const {
  constexpr double kMiddle = 0.5;
  if (x <= kMiddle) return kMiddle * x / (kMiddle * fSlope - (fSlope - 1) * x);
  const double above = x - kMiddle;
  return (1 - kMiddle) * fSlope * above / ((fSlope - 1) * above + (1 - kMiddle)) + kMiddle;
}

zv_curve_contrast_key::zv_curve_contrast_key(int32_t amount, double key)
    : fAmount(amount), fFlatten(std::exp2(amount * 0.01)), fSteepen(amount * zv_curve_contrast::kPerStep) {
  // No power sends a key of 1 or more to the middle, and one that comes near would turn the curve into a step.
  constexpr double kLowestKey = 0.18 / 16;
  constexpr double kHighestKey = 0.72;
  // Solves key ^ exponent = 0.5: a key of 0.18 gives 0.404, and the highest one gives 2.11.
  fExponent = std::log(0.5) / std::log(Clamp(key, kLowestKey, kHighestKey));
}

// Bends the curve about a half in the space where the key lies there, then undoes the power. Both
// bends keep a half, so the key itself stays put.
double zv_curve_contrast_key::Evaluate(double x) const {
  if (x <= 0) return 0;
  const double centered = std::pow(x, fExponent);
  const double bent = fAmount > 0 ? fSteepen.Evaluate(centered) : fFlatten.Evaluate(centered);
  return std::pow(std::max(bent, 0.0), 1 / fExponent);
}

// The stops count in linear light, so gamma 2.2 divides them. Two stops give a slope of 1.88, a
// knee at 0.266 where y is a half, and the lowest end slope, 0.1. `fSlope` must stay declared
// first, as the others are computed from it.
zv_curve_brightness_part::zv_curve_brightness_part(double stops)
    : fSlope(std::exp2(stops / kGamma)), fEndSlope(std::max(0.1, 1 / ((fSlope - 1) * 12 + 1))), fKnee(0.5 / fSlope) {}

double zv_curve_brightness_part::Evaluate(double x) const {
  return x < fKnee ? x * fSlope : EvaluateHermiteSegment({fKnee, 0.5, fSlope}, {1, 1, fEndSlope}, x);
}

double zv_curve_brightness_part::EvaluateInverse(double y) const {
  return y <= 0.5 ? std::max(y, 0.0) / fSlope : SolveRising(*this, y, fKnee, 1);
}

zv_curve_brightness::zv_curve_brightness(double stops) : fNegative(stops < 0) {
  double left = std::abs(stops);
  // Five stops are split into 2, 2, 1 and 0; whatever exceeds the four parts is dropped.
  for (zv_curve_brightness_part& part : fParts) {
    part = zv_curve_brightness_part(Clamp(left, 0, kStopsPerPart));
    left -= kStopsPerPart;
  }
}

double zv_curve_brightness::Brighten(double x) const {
  for (const zv_curve_brightness_part& part : fParts) {
    if (!part.IsIdentity()) x = part.Evaluate(x);
  }
  return x;
}

double zv_curve_brightness::Darken(double x) const {
  // Undoes the parts last to first, as the inverse of a chain requires.
  for (auto part = fParts.rbegin(); part != fParts.rend(); ++part) {
    if (!part->IsIdentity()) x = part->EvaluateInverse(x);
  }
  return x;
}

dng_tone_curve_tvq3_default::dng_tone_curve_tvq3_default() {
  const dng_monotone_spline_solver spline = BaseCurveSpline();
  for (uint32_t i = 0; i <= kIntervals; ++i) {
    const double x = static_cast<double>(i) / kIntervals;
    fForward[i] = static_cast<float>(spline.Evaluate(x));
    // Solved on the spline itself, not on the rounded forward table.
    fInverse[i] = static_cast<float>(SolveRising(spline, x, 0, 1));
  }
  RegisterFunctionID(*this, FunctionID::kDefaultToneCurve);
}

const dng_tone_curve_tvq3_default& dng_tone_curve_tvq3_default::Get() {
  static const auto& curve = *new dng_tone_curve_tvq3_default;
  return curve;
}

double dng_tone_curve_tvq3_default::Interpolate(const Table& table, double x) {
  const float position = static_cast<float>(x) * kIntervals;
  // The index stops one short of the last entry so that `index + 1` exists; an x of 1 gives index
  // 1023 and a fraction of 1.
  const int32_t index = TableIndex(position, kIntervals - 1);
  return Lerp<double>(table[index], table[index + 1], position - static_cast<float>(index));
}

dng_function_exposure_ramp::dng_function_exposure_ramp(double white, double black, double minBlack)
    : fSlope(1 / (white - black)), fBlack(black), fRadius(std::min(minBlack / 2, 0.0625 / fSlope)) {}

double dng_function_exposure_ramp::Evaluate(double x) const {
  if (x <= fBlack - fRadius) return 0;
  if (x >= fBlack + fRadius) return std::min((x - fBlack) * fSlope, 1.0);
  // This parabola leaves 0 with no slope and meets the line at black + radius with value `fRadius
  // * fSlope` and the same slope. With a radius of 0 the two tests above take every number, so
  // nothing is divided by 0.
  return Square(x - (fBlack - fRadius)) * fSlope / (4 * fRadius);
}

dng_function_GammaEncode::ToeCurve::ToeCurve(double gamma) : fGamma(gamma) {
  if (gamma == 1) return;
  // The line of slope 32 from black crosses the power curve at half this x. For a gamma of 0.5 the
  // knee is 1/512 and its value 0.0442. A gamma of 1 has returned already, as the exponent would
  // divide by 0.
  fKnee = 2 * std::pow(kToeSlope, 1 / (gamma - 1));
  fKneeValue = std::pow(fKnee, gamma);
}

double dng_function_GammaEncode::ToeCurve::Evaluate(double x) const {
  if (fGamma == 1 || x <= 0) return x;
  if (x > fKnee) return std::pow(x, fGamma);
  return EvaluateHermiteSegment({0, 0, kToeSlope}, {fKnee, fKneeValue, fGamma * fKneeValue / fKnee}, x);
}

double dng_function_GammaEncode::ToeCurve::EvaluateInverse(double y) const {
  if (fGamma == 1 || y <= 0) return y;
  return y < fKneeValue ? SolveRising(*this, y, 0, fKnee) : std::pow(y, 1 / fGamma);
}

// An amount of 0 makes both toes 1/8 and the gain 1. An amount of 1 makes them 1/4 and 1/64, so
// the gain at black is 0.2 * 65 = 13, falling to 1 at white.
zv_fill_light_function::zv_fill_light_function(double amount, double recoveryStops)
    : fToe(std::exp2(-std::min(3.0, 4 - 2 * amount))),
      fLiftedToe(fToe * std::exp2(-4 * amount)),
      fRecovery(std::exp2(recoveryStops)) {}

double zv_fill_light_function::EvaluateDecoded(double x, double linear) const {
  return RecoveryGain(x) * ((linear + fToe) / (1 + fToe)) / ((linear + fLiftedToe) / (1 + fLiftedToe));
}

double zv_fill_light_function::RecoveryGain(double x) const {
  constexpr double kStart = 0.25;
  if (x <= kStart || fRecovery <= 1) return 1;
  // One cubic can end with a slope of 2 at most, so there is one for each stop.
  double u = (x - kStart) / (1 - kStart);
  // Each cubic keeps 0 and 1, starts with slope 1, so the join at `kStart` is smooth, and ends
  // with slope `min(slope, 2)`. With one stop, an x of 0.625 has u go from 0.5 to 0.375, for a
  // gain of 0.85.
  for (double slope = fRecovery; slope > 1; slope /= 2) u *= ((2 - std::min(slope, 2.0)) * u + 1) * (1 - u) + u * u;
  return Clamp01(Lerp(kStart, 1, u)) / x;
}
