#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/math/function_1d.h"

class dng_negative;

/// The standard deviation of a sensor's noise at a signal in 0..1: shot noise grows with the scale, and the offset is
/// the variance of the read noise.
class dng_noise_function final : public dng_1d_function {
 public:
  dng_noise_function() = default;
  dng_noise_function(double scale, double offset) : fScale(scale), fOffset(offset) {}

  double Scale() const { return fScale; }
  double Offset() const { return fOffset; }
  bool IsValid() const { return fScale > 0 && fOffset >= 0; }

  double Evaluate(double x) const override { return std::sqrt(fScale * x + fOffset); }

 private:
  double fScale = 0;
  double fOffset = 0;
};

/// One noise function for each colour plane, or one for all.
class dng_noise_profile {
 public:
  dng_noise_profile() = default;
  explicit dng_noise_profile(std::vector<dng_noise_function> functions) : fFunctions(std::move(functions)) {}

  uint32_t NumFunctions() const { return static_cast<uint32_t>(fFunctions.size()); }
  const dng_noise_function& NoiseFunction(uint32_t plane) const;

  bool IsValid() const;
  bool IsValidForNegative(const dng_negative& negative) const;

 private:
  std::vector<dng_noise_function> fFunctions;
};
