/*
 * Evaluates closed-form curves and their inverses in double precision. The bends work as a pair:
 * CompressSignedValue applies a strength in small steps, and InverseQuadraticBendRepeated undoes
 * them in reverse order. Both must therefore share the same step size and strength limit.
 */
#include "foundation/math/curves.h"

#include <cmath>
#include <numbers>

#include "foundation/core/scalar.h"

namespace {

// Below this luminance, lightness is a straight line.
constexpr double kLabToe = 216.0 / 24389;
// Line and cube root meet at the toe, where both give a lightness of 8 before scaling.
constexpr double kLabToeSlope = 24389.0 / 27;

constexpr double kLog100 = 2 * std::numbers::ln10;
constexpr double kNearlyStraight = 1e-6;

constexpr double kBendStep = 0.5;
// Far beyond any slider; it only keeps a damaged setting from looping for ever.
constexpr double kMaxBendStrength = 1000;

}  // namespace

double YToLStar(double y) { return (y > kLabToe ? 116 * std::cbrt(y) - 16 : kLabToeSlope * y) * 0.01; }

double LStarToY(double lightness) {
  const double root = (100 * lightness + 16) / 116;
  const double y = root * root * root;
  return y > kLabToe ? y : 100 * lightness / kLabToeSlope;
}

double LogEncode100(double x) { return std::log1p(99 * x) / kLog100; }

double ExpDecode100(double y) { return std::expm1(kLog100 * y) / 99; }

FeatherCurve ComputeFeatherExponent(float feather) { return {std::exp2(7 - 6.5F * std::sqrt(feather)), 2}; }

FeatherCurve ComputeFeatherExponentWithBase(float feather) {
  return {std::exp2(7 - 10 * std::sqrt(feather)), 2 - feather};
}

double InverseQuadraticInterpolate(double value, double a, double b, double c) {
  // Mirroring t makes the parabola rise, so the positive square root below is the right one. For a
  // = 0, b = 0.25, c = 1, the value 1 gives (1 - 0.5) / 0.5 = 1.
  if (a > c) return -InverseQuadraticInterpolate(value, c, b, a);
  const double curvature = a + c - 2 * b;
  if (std::abs(curvature) < kNearlyStraight) return c == b ? 0 : (value - b) / (c - b);
  const double slope = (c - a) / 2;
  return (std::sqrt(std::max(0.0, slope * slope - 2 * curvature * (b - value))) - slope) / curvature;
}

double InverseQuadraticBend(double value, double strength) {
  if (value < 0) return -InverseQuadraticBend(-value, strength);
  if (strength < kNearlyStraight) return value;
  return (std::sqrt(Square(1 - strength) + 4 * strength * value) - (1 - strength)) / (2 * strength);
}

double InverseQuadraticBendRepeated(double value, double strength) {
  strength = Clamp(strength, 0, kMaxBendStrength);
  if (strength <= kBendStep) return InverseQuadraticBend(value, strength);
  // The remainder is undone first: 1.2 runs as 0.2, 0.5, 0.5, while the forward bend ends with
  // 0.2.
  return InverseQuadraticBend(InverseQuadraticBendRepeated(value, strength - kBendStep), kBendStep);
}

double CompressSignedValue(double value, double strength) {
  for (strength = Clamp(strength, 0, kMaxBendStrength); strength > 0; strength -= kBendStep) {
    const double step = std::min(strength, kBendStep);
    // A step of at most 0.5 keeps the slope at 0 at 0.5 or more, so the order of values survives.
    value *= std::abs(value) * step + 1 - step;
  }
  return value;
}

double EvaluateSlopeCurve(double x, double slope, double knee) {
  if (slope == 1) return x;
  if (knee <= 0) return 1 - (1 - x) / ((slope - 1) * x + 1);

  const double kneeX = slope > 1 ? knee / slope : knee;
  const double kneeY = slope > 1 ? knee : knee * slope;
  if (x <= kneeX) return x * slope;
  if (kneeY >= 1) return 1;
  // The rest is a knee-free curve in the remaining box, its slope rescaled so the join is smooth.
  // Slope 2 with knee 0.5 joins at (0.25, 0.5) and passes on slope 3.
  return kneeY + (1 - kneeY) * EvaluateSlopeCurve((x - kneeX) / (1 - kneeX), (1 - kneeX) * slope / (1 - kneeY));
}
