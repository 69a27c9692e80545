#pragma once

// The one-dimensional functions of the general stages.

#include "foundation/color/nonlinear.h"
#include "foundation/math/function_1d.h"

/// The black level to use after a non-linear encoding, which needs more room for what lies below black.
constexpr double LogEncodeOffset(double blackLevel) { return blackLevel > 0 ? 0.25 : 0.0; }

/// Applies a function, mirrored for values below black, between samples that have black levels of their own.
class zv_affine_wrapper_function : public dng_1d_function {
 public:
  /// `function` must outlive this one.
  zv_affine_wrapper_function(const dng_1d_function& function, double inputBlack, double outputBlack, bool clamp)
      : fFunction(function), fInput(inputBlack), fOutput(outputBlack), fClamp(clamp) {}

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  const dng_1d_function& fFunction;
  zv_nonlinear_curve_params fInput;
  zv_nonlinear_curve_params fOutput;
  bool fClamp;
};

/// Removes a black level.
class zv_affine_to_linear_function final : public zv_affine_wrapper_function {
 public:
  zv_affine_to_linear_function(double blackLevel, bool clamp)
      : zv_affine_wrapper_function(dng_1d_identity::Get(), blackLevel, 0.0, clamp) {}
};

/// From samples in which 32768 of 65535 is white to those in which 65535 is.
class zv_ramp32K_function final : public dng_1d_function {
 public:
  static constexpr double kGain = 65535.0 / 32768.0;
  static const zv_ramp32K_function& Get();

  double Evaluate(double x) const override { return x * kGain; }
  double EvaluateInverse(double y) const override { return y / kGain; }
};

/// CIE lightness, L* / 100, from relative luminance. Both are held with white at 32768 of 65535.
class zv_encode_lab_gamma final : public dng_1d_function {
 public:
  static const zv_encode_lab_gamma& Get();

  double Evaluate(double x) const override;
};

class zv_decode_lab_gamma final : public dng_1d_function {
 public:
  static const zv_decode_lab_gamma& Get();

  double Evaluate(double x) const override;
};
