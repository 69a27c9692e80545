/*
 * Evaluates the one-dimensional curves: a wrapper that fits another function between two black
 * levels, a plain gain, and CIE lightness with its inverse. The wrapper takes the input's black
 * away, applies the mirrored function and puts the output's black on; its inverse runs that chain
 * backwards. The lightness pair multiplies by kGain to work with white at 1, then divides by it
 * again, so white at 32768 of 65535 maps to itself.
 */
#include "render/stages/functions.h"

#include <cmath>

#include "foundation/core/scalar.h"

namespace {

// Below the luminance kLabEpsilon, CIE lightness is a straight line of slope kLabKappa.
constexpr double kLabEpsilon = 216.0 / 24389.0;
// The straight line and the cube root meet at lightness 8: kLabKappa * kLabEpsilon = 8, and 116 *
// 6/29 - 16 = 8.
constexpr double kLabKappa = 24389.0 / 27.0;

double Mirrored(const dng_1d_function& function, double x) {
  return x >= 0 ? function.Evaluate(x) : -function.Evaluate(-x);
}

}  // namespace

double zv_affine_wrapper_function::Evaluate(double x) const {
  const double y = fOutput.OutputMap<double>()(Mirrored(fFunction, fInput.InputMap<double>()(x)));
  return fClamp ? Clamp01(y) : y;
}

double zv_affine_wrapper_function::EvaluateInverse(double y) const {
  const double x = fInput.OutputMap<double>()(Mirrored(dng_1d_inverse(fFunction), fOutput.InputMap<double>()(y)));
  return fClamp ? Clamp01(x) : x;
}

const zv_ramp32K_function& zv_ramp32K_function::Get() {
  static const zv_ramp32K_function instance;
  return instance;
}

const zv_encode_lab_gamma& zv_encode_lab_gamma::Get() {
  static const zv_encode_lab_gamma instance;
  return instance;
}

double zv_encode_lab_gamma::Evaluate(double x) const {
  const double luminance = x * zv_ramp32K_function::kGain;
  const double lightness = luminance > kLabEpsilon ? 116 * std::cbrt(luminance) - 16 : kLabKappa * luminance;
  return lightness / 100 / zv_ramp32K_function::kGain;
}

const zv_decode_lab_gamma& zv_decode_lab_gamma::Get() {
  static const zv_decode_lab_gamma instance;
  return instance;
}

double zv_decode_lab_gamma::Evaluate(double x) const {
  const double lightness = x * zv_ramp32K_function::kGain * 100;
  const double root = (lightness + 16) / 116;
  // The cube exceeds kLabEpsilon just when lightness exceeds 8, so both directions change branch
  // at the same point.
  const double cube = root * root * root;
  return (cube > kLabEpsilon ? cube : lightness / kLabKappa) / zv_ramp32K_function::kGain;
}
