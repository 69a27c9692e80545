#pragma once

// The square-root encoding in which sharpening, warps and similar stages work, so that they treat shadows and
// highlights alike.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "foundation/core/rect.h"
#include "foundation/math/function_1d.h"

class dng_pixel_buffer;

/// Maps 0..1 onto itself. The offset under the root keeps the slope at 0 finite; below -1/256 the result is NaN.
inline float EncodeNonlinear(float x) { return (std::sqrt(x + 1.0F / 256) - 1.0F / 16) * 0x1.107FE0p0F; }

inline float DecodeNonlinear(float y) {
  const float root = y * 0x1.E0FFC0p-1F + 1.0F / 16;
  return root * root - 1.0F / 256;
}

/// The same, continued to negative values by symmetry.
inline float EncodeNonlinearSigned(float x) { return std::copysign(EncodeNonlinear(std::abs(x)), x); }
inline float DecodeNonlinearSigned(float y) { return std::copysign(DecodeNonlinear(std::abs(y)), y); }

/// Samples whose black lies at a parameter p instead of 0, which leaves room for noise below it.
class zv_nonlinear_curve_params {
 public:
  template <class Real>
  struct Affine {
    Real slope;
    Real offset;

    Real operator()(Real x) const { return x * slope + offset; }
  };

  explicit zv_nonlinear_curve_params(double parameter = 0) : fParameter(parameter) {}

  double Parameter() const { return fParameter; }

  /// Takes p..1 onto 0..1; everything to 0 when p is 1.
  template <class Real = float>
  Affine<Real> InputMap() const {
    const auto black = static_cast<Real>(fParameter);
    const Real slope = black == 1 ? 0 : 1 / (1 - black);
    return {slope, -black * slope};
  }

  /// Takes 0..1 onto p..1.
  template <class Real = float>
  Affine<Real> OutputMap() const {
    const auto black = static_cast<Real>(fParameter);
    return {1 - black, black};
  }

  /// What slope x + offset, meant for values whose black is 0, becomes for these samples.
  Affine<float> MapAffine(float slope, float offset) const;

 private:
  double fParameter;
};

/// The encoding between samples with the two given parameters. Unless both are 0, results are held within 0..1.
class zv_linear_to_nonlinear_function final : public dng_1d_function {
 public:
  explicit zv_linear_to_nonlinear_function(double linearParameter = 0, double nonlinearParameter = 0)
      : fLinear(linearParameter), fNonlinear(nonlinearParameter) {}

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  zv_nonlinear_curve_params fLinear;
  zv_nonlinear_curve_params fNonlinear;
};

/// The encoding of every unsigned 16-bit level, with both parameters 0.
struct LinearNonlinear16Tables {
  std::array<uint16_t, 65536> fLinear16toNonLinear16;
  std::array<uint16_t, 65536> fNonLinear16toLinear16;
  std::array<float, 65536> fLinear16toNonLinearFloat;
};

/// Builds the tables on the first call.
const LinearNonlinear16Tables& InitLinearNonlinear16Tables();

/// What LinearToNonlinear16 and NonlinearToLinear16 give each unsigned 16-bit level with these parameters, so that
/// a table kernel can take their place.
void FillLinearToNonlinear16Table(std::span<uint16_t, 65536> table, double srcParameter, double dstParameter);
void FillNonlinearToLinear16Table(std::span<uint16_t, 65536> table, double srcParameter, double dstParameter);

// Converters for signed 16-bit samples, which saturate, and for floats, which do not. The destination may be the
// source.

void LinearToNonlinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter = 0, double dstParameter = 0);
void NonlinearToLinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter = 0, double dstParameter = 0);
void LinearToNonlinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter = 0, double dstParameter = 0);
void NonlinearToLinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter = 0, double dstParameter = 0);
