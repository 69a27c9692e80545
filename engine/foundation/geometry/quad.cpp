/*
 * Measures quads and brings their corners into a standard order, so that a mapped rectangle can be
 * given as a centre, a size and an angle. NormalizeOrder and Angle permute fCorners in place, and
 * Angle relies on the clockwise order it first asks for. Straightened does this on a copy.
 */
#include "foundation/geometry/quad.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"

double Distance(dng_point_real64 a, dng_point_real64 b, double aspect) {
  return std::hypot((a.h - b.h) * aspect, a.v - b.v);
}

double MaxDistanceToCorners(dng_point_real64 point, const dng_rect_real64& rect) {
  // The two axes are independent, so the farther side of each gives the farthest corner without
  // trying all four.
  return std::sqrt(std::max(Square(rect.t - point.v), Square(rect.b - point.v)) +
                   std::max(Square(rect.l - point.h), Square(rect.r - point.h)));
}

dng_point_real64 dng_quad::Centroid() const { return 0.25 * (fCorners[0] + fCorners[1] + fCorners[2] + fCorners[3]); }

void dng_quad::Transform(const dng_matrix& matrix) {
  for (dng_point_real64& corner : fCorners) corner = MapAffine(matrix, corner);
  NormalizeOrder();
}

void dng_quad::NormalizeOrder() {
  auto& [p0, p1, p2, p3] = fCorners;
  const dng_point_real64 first = p0 - Centroid(), second = p1 - Centroid();
  // With v growing downward, a positive cross product means a counterclockwise run; swapping
  // within both pairs reverses it.
  if (first.v * second.h - first.h * second.v > 0) fCorners = {p1, p0, p3, p2};
  if (p0.h > p2.h && p0.v > p2.v) fCorners = {p2, p3, p0, p1};
}

double dng_quad::Angle(double aspect) {
  NormalizeOrder();
  auto& [p0, p1, p2, p3] = fCorners;
  for (int turns = 0;; ++turns) {
    const double angle = RadiansToDegrees(std::atan2(p1.v - p0.v, (p1.h - p0.h) * aspect));
    // A sheared quad can swing between 60 and -60 degrees, so three turns are the limit; NaN ends
    // the loop too.
    if (turns == 3 || !(std::abs(angle) > 45)) return angle;
    // In a clockwise rectangle, -60 moves on to the next edge at 30, and 60 goes back to the
    // previous one at -30.
    fCorners = angle < 0 ? std::array{p1, p2, p3, p0} : std::array{p3, p0, p1, p2};
  }
}

RotatedRect dng_quad::Straightened(double aspect) const {
  dng_quad ordered = *this;
  double angle = ordered.Angle(aspect);
  double width = Distance(ordered.fCorners[0], ordered.fCorners[1], aspect);
  double height = Distance(ordered.fCorners[1], ordered.fCorners[2], aspect);

  // A sheared quad may have no edge within 45 degrees of level.
  while (std::abs(angle) > 45) {
    angle -= std::copysign(90.0, angle);
    std::swap(width, height);
  }

  const double cosine = std::cos(DegreesToRadians(angle)), sine = std::sin(DegreesToRadians(angle));
  // Half the diagonal, turned by the angle, with h brought back to horizontal units. A tall
  // rectangle near 45 degrees can make h negative, which puts left beyond right.
  const dng_point_real64 half((cosine * height + sine * width) / 2, (cosine * width - sine * height) / 2 / aspect);
  const dng_point_real64 center = Centroid();
  return {{center.v - half.v, center.h - half.h, center.v + half.v, center.h + half.h}, angle};
}
