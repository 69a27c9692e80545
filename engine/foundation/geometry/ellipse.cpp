/*
 * Draws ellipses by evaluating a quadratic form at each pixel of an area. QuadraticCoefficients
 * supplies the form to ForEachPixel, whose visitors turn its value t into a hard mask, a feathered
 * mask or a blending weight, the last two by way of Falloff. Transformed uses the same form to map
 * an ellipse: it rewrites the form in the new coordinates and reads the radii and the slant back
 * from it.
 */
#include "foundation/geometry/ellipse.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/curves.h"
#include "foundation/math/matrix.h"

namespace {

/// a dv² + b dv dh + c dh², which is 1 on the outline.
struct QuadraticForm {
  double a, b, c;
};

QuadraticForm FormOf(const zv_ellipse& ellipse) {
  const auto [rv, rh] = ellipse.fRadius;
  // Dividing the outline's equation by 1 - alpha² makes its right side 1, so |alpha| must be below
  // 1. Radii of 2 and 4 with alpha 0 give a = 0.25 and c = 0.0625.
  const double scale = 1 / (1 - Square(ellipse.fAlpha));
  return {scale / (rv * rv), -2 * scale * ellipse.fAlpha / (rv * rh), scale / (rh * rh)};
}

/// 1 at the centre, 0 from the outline on.
class Falloff {
 public:
  // At t = 2^(-25 / exponent) the power is 2^-25, and 1 minus that rounds to 1 in a float. An
  // exponent of 5 puts the limit at 2^-5 = 0.03125.
  explicit Falloff(float feather)
      : fExponent(ComputeFeatherExponent(Clamp01(feather)).exponent), fFlatBelow(std::exp2(-25 / fExponent)) {}

  float operator()(float t) const {
    // The negated test also catches NaN, which the form yields for an ellipse with zero radii.
    if (!(t < 1)) return 0;
    return t < fFlatBelow ? 1 : Square(1 - std::pow(t, fExponent));
  }

 private:
  // Must stay declared before fFlatBelow, whose initial value is computed from it.
  float fExponent;
  float fFlatBelow;  ///< Up to here the power is too small to change the result, which covers most of a hard spot.
};

/// Calls `visit(row, col, t)` for every pixel, counting from the area's corner.
void ForEachPixel(const zv_ellipse& ellipse, const dng_rect& area, auto visit) {
  const zv_ellipse_coefficients form = ellipse.QuadraticCoefficients();
  const auto [rows, cols] = area.Size();
  // The form expects absolute pixel positions, while the visitors index their buffers from zero.
  const dng_point origin = area.TL();
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) visit(row, col, form.At(origin.v + row, origin.h + col));
  }
}

void RequireEllipse(bool condition) {
  if (!condition) ThrowDngError(kErrorMatrixMath);
}

}  // namespace

zv_ellipse zv_ellipse::FromNormalizedCircle(dng_point_real64 center, double radius, const dng_rect& bounds,
                                            double aspect) {
  const double width = bounds.W(), height = bounds.H();
  // How many columns span the length of one row. Bounds 200 wide and 100 high with aspect 1 give
  // 2, so a radius of 0.25 becomes 50 columns but 25 rows.
  const double pixelShape = width / (height * aspect);
  const dng_point_real64 radii = aspect >= 1 ? dng_point_real64(width * radius / pixelShape, width * radius)
                                             : dng_point_real64(height * radius, height * radius * pixelShape);
  return {{height * center.v + bounds.t, width * center.h + bounds.l}, radii};
}

zv_ellipse_coefficients zv_ellipse::QuadraticCoefficients() const {
  const QuadraticForm form = FormOf(*this);
  // The 0.5 moves the sample to the middle of the pixel: with a centre at 10.5 the offset is -10,
  // and pixel 10 lands on 0.
  return {static_cast<float>(form.a), static_cast<float>(form.b), static_cast<float>(form.c),
          static_cast<float>(0.5 - fCenter.v), static_cast<float>(0.5 - fCenter.h)};
}

zv_ellipse zv_ellipse::Transformed(const dng_matrix& matrix) const {
  const dng_point_real64 center = MapAffine(matrix, fCenter);
  RequireEllipse(std::abs(fAlpha) < 1);
  // Zero radii would make the form divide by zero, so just the centre is mapped and the result
  // stays without area.
  if (fRadius.h <= 0 || fRadius.v <= 0) return {center, {}};

  const auto [a, b, c] = FormOf(*this);
  // An offset in the new coordinates has to be taken back to the old ones before the old form
  // applies, hence the inverse. The lines below substitute it and collect the terms.
  const dng_matrix inverse = Invert(matrix);
  const double vv = inverse[0][0], vh = inverse[0][1], hv = inverse[1][0], hh = inverse[1][1];
  const QuadraticForm mapped = {a * vv * vv + b * vv * hv + c * hv * hv,
                                2 * a * vv * vh + b * (vv * hh + vh * hv) + 2 * c * hv * hh,
                                a * vh * vh + b * vh * hh + c * hh * hh};
  // Both are divisors or under a root below. The comparison also fails for NaN.
  RequireEllipse(mapped.a > 0 && mapped.c > 0);

  const double alpha = -0.5 * mapped.b / std::sqrt(mapped.a * mapped.c);
  RequireEllipse(std::abs(alpha) < 1);
  // Reverses FormOf. Doubling an upright radius of 2 turns its coefficient 0.25 into 0.0625, and
  // sqrt(1 / 0.0625) = 4.
  const auto radius = [&](double coefficient) { return std::sqrt(1 / ((1 - alpha * alpha) * coefficient)); };
  return {center, {radius(mapped.a), radius(mapped.c)}, alpha};
}

dng_rect_real64 zv_ellipse::Bounds() const {
  return {fCenter.v - fRadius.v, fCenter.h - fRadius.h, fCenter.v + fRadius.v, fCenter.h + fRadius.h};
}

void zv_ellipse::RenderMaskBinary8(PlaneView<uint8_t> mask, const dng_rect& area) const {
  ForEachPixel(*this, area, [=](int32_t row, int32_t col, float t) { mask(row, col) = t < 1 ? 255 : 0; });
}

void zv_ellipse::RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float feather) const {
  const Falloff falloff(feather);
  ForEachPixel(*this, area,
               [=](int32_t row, int32_t col, float t) { mask(row, col) = RoundTo<uint8_t>(falloff(t) * 255); });
}

void zv_ellipse::RenderMask32(PlaneView<float> mask, const dng_rect& area, float feather) const {
  const Falloff falloff(feather);
  ForEachPixel(*this, area, [=](int32_t row, int32_t col, float t) { mask(row, col) = falloff(t); });
}

void zv_ellipse::RetouchClone32(StackView<const float> source, StackView<float> destination, uint32_t planes,
                                const dng_rect& area, float opacity, float feather) const {
  const Falloff falloff(feather);
  ForEachPixel(*this, area, [=](int32_t row, int32_t col, float t) {
    if (!(t < 1)) return;
    const float weight = opacity * falloff(t);
    for (uint32_t plane = 0; plane < planes; ++plane) {
      float& sample = destination[plane](row, col);
      sample = Lerp(sample, source[plane](row, col), weight);
    }
  });
}
