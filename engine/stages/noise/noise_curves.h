#pragma once

// Curves under which noise is equally strong at every brightness, and the choice of one for a negative.

#include <cstdint>

#include "foundation/color/nonlinear.h"
#include "negative/noise_profile.h"

class zv_negative;

/// For a sensor's noise. Black lies at an offset on either side, and what is below it takes the mirrored curve.
class zv_flatten_raw_noise_curve final : public dng_1d_function {
 public:
  explicit zv_flatten_raw_noise_curve(const dng_noise_function& noise, double inputOffset = 0, double outputOffset = 0);

  const dng_noise_function& Noise() const { return fNoise; }
  const zv_nonlinear_curve_params& Input() const { return fInput; }
  const zv_nonlinear_curve_params& Output() const { return fOutput; }
  /// The standard deviation that the noise has once it is flattened.
  double Norm() const { return fNorm; }

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  dng_noise_function fNoise;
  double fBase;
  double fNorm;
  zv_nonlinear_curve_params fInput;
  zv_nonlinear_curve_params fOutput;
};

/// For noise whose standard deviation is `sigmaConstant + sigmaSqrt * sqrt(x)`.
class zv_flatten_noise_curve final : public dng_1d_function {
 public:
  zv_flatten_noise_curve(double sigmaConstant, double sigmaSqrt);

  /// The same curve in units of the noise.
  double Stabilize(double x) const;
  double Norm() const { return fNorm; }

  double Evaluate(double x) const override { return (Stabilize(x) - fBase) * fNorm; }

 private:
  double fSigmaConstant;
  double fSigmaSqrt;
  double fBase;
  double fNorm;
};

/// The share of a difference that counts as detail; no difference lies at a half. The coefficient is negative.
class zv_high_pass_threshold_function final : public dng_1d_function {
 public:
  explicit zv_high_pass_threshold_function(double coefficient) : fCoefficient(coefficient) {}

  double Evaluate(double x) const override;

 private:
  double fCoefficient;
};

/// The noise of a negative.
struct zv_raw_noise {
  dng_noise_profile fProfile;
  zv_flatten_raw_noise_curve fCurve;  ///< For the noisiest plane.
  bool fBuiltinUsed;                  ///< The profile is that of a typical camera or phone, not of this one.
  bool fProfileUsed;                  ///< False when it is the fixed one of finished pictures.
};

/// Whether the pixels still have the noise of a sensor.
bool HasSensorNoise(const zv_negative& negative);

/// `noiseScale` is the gain that the pixels have had since the negative.
zv_raw_noise MakeRawNoiseCurve(const zv_negative& negative, double noiseScale, double inputOffset, double outputOffset);

/// Gives a raw negative the profile of its camera; false when there is no table for that.
bool InstallBuiltinNoiseProfile(zv_negative& negative);

namespace zv_noise_utils {

/// The speed at which a camera with the reference's baseline noise would be as noisy as this picture.
uint32_t GetRelativeStatedISO(const zv_negative& negative, double refBaselineNoise);

}  // namespace zv_noise_utils
