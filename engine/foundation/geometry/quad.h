#pragma once

#include <array>

#include "foundation/core/rect.h"

class dng_matrix;

/// `aspect` is the length of a horizontal unit in vertical units, here and below.
double Distance(dng_point_real64 a, dng_point_real64 b, double aspect = 1);

/// The distance from a point to the farthest corner of a rectangle.
double MaxDistanceToCorners(dng_point_real64 point, const dng_rect_real64& rect);

/// A rectangle turned about its centre, given by the two opposite corners that were its top left and bottom right.
struct RotatedRect {
  dng_rect_real64 corners;
  double angle = 0;  ///< In degrees, within -45..45.
};

/// Four corners, as a rule of a rotated rectangle that has been through some mapping.
struct dng_quad {
  std::array<dng_point_real64, 4> fCorners;

  dng_point_real64 Centroid() const;

  /// Maps the corners by an affine matrix, then normalises their order.
  void Transform(const dng_matrix& matrix);

  /// Makes the corners run clockwise on the screen, and not from the bottom right.
  void NormalizeOrder();

  /// Reorders the corners so that the first edge is the one nearest to level, and returns its angle in degrees.
  double Angle(double aspect);

  /// The rectangle with the same centre, first edge and length of second edge.
  RotatedRect Straightened(double aspect) const;
};
