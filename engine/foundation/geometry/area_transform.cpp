/*
 * Carries each kind of shape through an optional warp and an affine map. Mapping applies the warp
 * first and fForward second, while unmapping applies fInverse first and undoes the warp last, so
 * the two orders must stay mirrored. Nothing here derives fInverse or fRadiusScale from fForward,
 * so whoever sets one must keep the others in step.
 */
#include "foundation/geometry/area_transform.h"

#include <cmath>

#include "foundation/geometry/ellipse.h"

namespace {

/// Scales the quad as the warp scales a circle whose diameter is the geometric mean of the diagonals.
void ApplyWarp(dng_quad& quad, const zv_shape_warp& warp, double aspect, bool forward) {
  const auto& [p0, p1, p2, p3] = quad.fCorners;
  // Corners 0 and 2 face each other, as do 1 and 3. Diagonals of 8 and 2 give a diameter of
  // sqrt(16) = 4, so a radius of 2.
  const zv_circle circle{quad.Centroid(), std::sqrt(Distance(p1, p3, aspect) * Distance(p0, p2, aspect)) / 2};
  const dng_point_real64 center = forward ? warp.MapPoint(circle.center) : warp.UnmapPoint(circle.center);
  const double radius = (forward ? warp.MapCircle(circle) : warp.UnmapCircle(circle)).radius;
  // A quad with a diagonal of zero length has radius 0; keeping its scale at 1 avoids the division
  // by zero.
  const double scale = circle.radius > 0 ? radius / circle.radius : 1;
  for (dng_point_real64& corner : quad.fCorners) corner = center + scale * (corner - circle.center);
  quad.Angle(aspect);
}

}  // namespace

dng_point_real64 zv_area_transform::MapPoint(dng_point_real64 point) const {
  return MapAffine(fForward, fWarp ? fWarp->MapPoint(point) : point);
}

dng_point_real64 zv_area_transform::UnmapPoint(dng_point_real64 point) const {
  point = MapAffine(fInverse, point);
  return fWarp ? fWarp->UnmapPoint(point) : point;
}

zv_circle zv_area_transform::MapCircle(zv_circle circle) const {
  if (fWarp) circle = fWarp->MapCircle(circle);
  return {MapAffine(fForward, circle.center), circle.radius * fRadiusScale};
}

zv_circle zv_area_transform::UnmapCircle(zv_circle circle) const {
  circle = {MapAffine(fInverse, circle.center), circle.radius / fRadiusScale};
  return fWarp ? fWarp->UnmapCircle(circle) : circle;
}

zv_ellipse zv_area_transform::MapEllipse(const zv_ellipse& ellipse) const {
  return (fWarp ? fWarp->MapEllipse(ellipse) : ellipse).Transformed(fForward);
}

zv_ellipse zv_area_transform::UnmapEllipse(const zv_ellipse& ellipse) const {
  const zv_ellipse warped = ellipse.Transformed(fInverse);
  return fWarp ? fWarp->UnmapEllipse(warped) : warped;
}

dng_quad zv_area_transform::MapQuad(dng_quad quad) const {
  if (fWarp) ApplyWarp(quad, *fWarp, fAspect, true);
  quad.Transform(fForward);
  return quad;
}

dng_quad zv_area_transform::UnmapQuad(dng_quad quad) const {
  quad.Transform(fInverse);
  if (fWarp) ApplyWarp(quad, *fWarp, fAspect, false);
  return quad;
}
