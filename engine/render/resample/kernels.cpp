/*
 * Evaluates the curves that filter weights are sampled from, and picks a cubic to suit a scale.
 */
#include "render/resample/kernels.h"

#include <cmath>
#include <numbers>

#include "foundation/core/scalar.h"

namespace {

// The quotient is 0 / 0 at 0, so its limit is given instead.
double Sinc(double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

}  // namespace

double dng_resample_bicubic_general::Evaluate(double x) const {
  const double a = std::abs(x);
  if (a >= 2) return 0;
  if (a > 1) return ((((-fB - 6 * fC) * a + 6 * fB + 30 * fC) * a - 12 * fB - 48 * fC) * a + 8 * fB + 24 * fC) / 6;
  return (((12 - 9 * fB - 6 * fC) * a - 18 + 12 * fB + 6 * fC) * a * a + 6 - 2 * fB) / 6;
}

double dng_resample_gaussian::Evaluate(double x) const { return x >= Extent() ? 0 : std::exp(-2 * x * x); }

const dng_resample_lanczos& dng_resample_lanczos::Get() {
  static const dng_resample_lanczos instance;
  return instance;
}

double dng_resample_lanczos::Evaluate(double x) const {
  return std::abs(x) >= Extent() ? 0 : Sinc(x) * Sinc(x / Extent());
}

dng_resample_bicubic_general MakeBicubicKernelForScale(double scale) {
  // Keeps b + 2c = 1: a scale of 2 gives (0, 0.5), 5 gives (0.25, 0.375), and 8 or more gives
  // (0.5, 0.25).
  const double b = Clamp01((scale - 2) / 6) / 2;
  return {b, (1 - b) / 2};
}
