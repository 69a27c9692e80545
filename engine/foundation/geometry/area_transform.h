#pragma once

#include <memory>

#include "foundation/geometry/quad.h"
#include "foundation/math/matrix.h"

class zv_ellipse;

struct zv_circle {
  dng_point_real64 center;
  double radius = 0;
};

/// A smooth distortion of the image plane, as far as shapes need to know it. Unmapping undoes mapping.
class zv_shape_warp {
 public:
  virtual ~zv_shape_warp() = default;

  virtual dng_point_real64 MapPoint(dng_point_real64 point) const = 0;
  virtual dng_point_real64 UnmapPoint(dng_point_real64 point) const = 0;
  virtual zv_circle MapCircle(const zv_circle& circle) const = 0;
  virtual zv_circle UnmapCircle(const zv_circle& circle) const = 0;
  virtual zv_ellipse MapEllipse(const zv_ellipse& ellipse) const = 0;
  virtual zv_ellipse UnmapEllipse(const zv_ellipse& ellipse) const = 0;
};

/// Takes shapes from image coordinates into those of a rendered area, first through the warp and then through the
/// affine map, and back.
struct zv_area_transform {
  double fAspect = 1;
  std::shared_ptr<const zv_shape_warp> fWarp;  ///< Null when the image is not warped.
  dng_matrix fForward = dng_matrix::Identity(3);
  dng_matrix fInverse = dng_matrix::Identity(3);
  double fRadiusScale = 1;

  dng_point_real64 MapPoint(dng_point_real64 point) const;
  dng_point_real64 UnmapPoint(dng_point_real64 point) const;
  zv_circle MapCircle(zv_circle circle) const;
  zv_circle UnmapCircle(zv_circle circle) const;
  zv_ellipse MapEllipse(const zv_ellipse& ellipse) const;
  zv_ellipse UnmapEllipse(const zv_ellipse& ellipse) const;

  /// The warp moves and scales a quad but does not bend it.
  dng_quad MapQuad(dng_quad quad) const;
  dng_quad UnmapQuad(dng_quad quad) const;
};
