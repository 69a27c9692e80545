#pragma once

#include "foundation/geometry/ellipse_geometry.h"
#include "foundation/geometry/shape.h"

class dng_matrix;

/// The quadratic form of an ellipse at pixel centres: 0 at the centre, 1 on the outline.
struct zv_ellipse_coefficients {
  float fA = 0;
  float fB = 0;
  float fC = 0;
  float fOffsetV = 0;
  float fOffsetH = 0;

  float At(int32_t row, int32_t col) const {
    const float u = static_cast<float>(row) + fOffsetV;
    const float w = static_cast<float>(col) + fOffsetH;
    return (w * fC + u * fB) * w + u * fA * u;
  }
};

/// An ellipse that can be drawn. One without area covers no pixel.
class zv_ellipse final : public zv_shape {
 public:
  zv_ellipse() = default;
  zv_ellipse(dng_point_real64 center, dng_point_real64 radius, double alpha = 0)
      : fCenter(center), fRadius(radius), fAlpha(alpha) {}
  explicit zv_ellipse(const zv_ellipse_geometry& g) : zv_ellipse({g.y, g.x}, {g.height, g.width}, g.alpha) {}

  /// A circle on a picture of the given aspect ratio, in the pixels of `bounds`, which need not be square. The centre
  /// runs from 0 to 1 and the radius is a fraction of the longer side.
  static zv_ellipse FromNormalizedCircle(dng_point_real64 center, double radius, const dng_rect& bounds, double aspect);

  zv_ellipse_geometry Geometry() const { return {fCenter.h, fCenter.v, fRadius.h, fRadius.v, fAlpha}; }
  zv_ellipse_coefficients QuadraticCoefficients() const;

  /// The image under an affine map of (v, h, 1). Raises kErrorMatrixMath when that is no ellipse.
  zv_ellipse Transformed(const dng_matrix& matrix) const;

  dng_rect_real64 Bounds() const override;
  void RenderMaskBinary8(PlaneView<uint8_t> mask, const dng_rect& area) const override;
  void RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float feather) const override;
  void RenderMask32(PlaneView<float> mask, const dng_rect& area, float feather) const override;
  void RetouchClone32(StackView<const float> source, StackView<float> destination, uint32_t planes,
                      const dng_rect& area, float opacity, float feather) const override;

  dng_point_real64 fCenter;
  dng_point_real64 fRadius;
  double fAlpha = 0;  ///< As in zv_ellipse_geometry.
};
