/*
 * Finds real roots in closed form. A zero leading coefficient passes the equation down a degree,
 * from cubic to quadratic to line, and that test is exact, with no tolerance.
 */
#include "foundation/math/roots.h"

#include <cmath>
#include <numbers>

namespace {

double Sign(double x) { return x >= 0 ? 1 : -1; }

}  // namespace

dng_vector SolveQuadratic(double a, double b, double c) {
  if (a == 0) return b == 0 ? dng_vector() : dng_vector::Of({-c / b});
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return {};

  // This form never subtracts nearly equal numbers.
  const double q = -0.5 * (b + Sign(b) * std::sqrt(discriminant));
  // q is 0 only if b and c are both 0, and then c / q would be 0 / 0.
  return dng_vector::Of({q / a, q == 0 ? 0 : c / q});
}

dng_vector SolveCubic(double a, double b, double c, double d) {
  if (a == 0) {
    if (b != 0 && c * c == 4 * b * d) return dng_vector::Of({-0.5 * c / b});
    return SolveQuadratic(b, c, d);
  }

  const double p = b / a;
  const double q = (p * p - 3 * c / a) / 9;
  const double r = (2 * p * p * p - 9 * p * c / a + 27 * d / a) / 54;
  const double qCubed = q * q * q;
  // Three distinct roots; the test also keeps the argument of acos within -1..1.
  if (qCubed > r * r) {
    constexpr double kTurn = 2 * std::numbers::pi;
    const double angle = std::acos(r / std::sqrt(qCubed));
    const auto root = [&](double shift) { return -2 * std::sqrt(q) * std::cos((angle + shift) / 3) - p / 3; };
    return dng_vector::Of({root(0), root(kTurn), root(-kTurn)});
  }
  const double u = -Sign(r) * std::cbrt(std::sqrt(r * r - qCubed) + std::abs(r));
  return dng_vector::Of({u + (u == 0 ? 0 : q / u) - p / 3});
}
