/*
 * Checks that a quad is recognised as a rotated rectangle, and that an area transform carries
 * points, circles, ellipses and quads there and back. The transform applies a curved warp first
 * and an affine map second, and undoes them in the opposite order. Doubling stands in for the warp
 * because its results can be worked out by hand.
 */
#include "foundation/geometry/quad.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/geometry/area_transform.h"
#include "foundation/geometry/ellipse.h"

namespace {

void ExpectNear(dng_point_real64 actual, dng_point_real64 expected) { EXPECT_LT(Distance(actual, expected), 1e-9); }

TEST(Quad, StraightensARotatedRectangleWhateverTheOrderOfItsCorners) {
  constexpr double kAspect = 1.5;
  // Reads from right to left: the rotation by -20 degrees comes first, then one axis shrinks by
  // the aspect of 1.5, then the offset is added. Straightened must undo the shrinking before it
  // can find right angles.
  const dng_matrix place = dng_matrix_3by3(1, 0, 7, 0, 1 / kAspect, 9, 0, 0, 1) * MakeRotationZ(DegreesToRadians(-20));
  dng_quad quad{{{{-1, -3}, {-1, 3}, {1, 3}, {1, -3}}}};
  for (dng_point_real64& corner : quad.fCorners) corner = MapAffine(place, corner);
  const dng_quad original = quad;

  for (int order = 0; order < 8; ++order) {
    std::ranges::rotate(quad.fCorners, quad.fCorners.begin() + 1);
    // Four turns in one winding and, after this reversal, four in the other make up the eight
    // possible orders.
    if (order == 4) std::ranges::reverse(quad.fCorners);
    const RotatedRect rect = quad.Straightened(kAspect);
    EXPECT_NEAR(rect.angle, 20, 1e-9);
    ExpectNear(rect.corners.TL(), original.fCorners[0]);
    ExpectNear(rect.corners.BR(), original.fCorners[2]);
  }
}

/// Doubles every distance from the origin.
struct Doubling : zv_shape_warp {
  dng_point_real64 MapPoint(dng_point_real64 p) const override { return 2 * p; }
  dng_point_real64 UnmapPoint(dng_point_real64 p) const override { return 0.5 * p; }
  zv_circle MapCircle(const zv_circle& c) const override { return {2 * c.center, 2 * c.radius}; }
  zv_circle UnmapCircle(const zv_circle& c) const override { return {0.5 * c.center, 0.5 * c.radius}; }
  zv_ellipse MapEllipse(const zv_ellipse& e) const override { return {2 * e.fCenter, 2 * e.fRadius}; }
  zv_ellipse UnmapEllipse(const zv_ellipse& e) const override { return {0.5 * e.fCenter, 0.5 * e.fRadius}; }
};

TEST(AreaTransform, WarpsBeforeTheAffineMapAndUndoesBoth) {
  const dng_matrix forward = MakeTranslationMatrix2D(10, 20) * MakeScaleMatrix2D(3);
  // fRadiusScale repeats the 3 of the scale matrix and has to agree with it: a radius of 1 becomes
  // 2 by the warp and 6 by this factor.
  const zv_area_transform transform{
      .fWarp = std::make_shared<Doubling>(), .fForward = forward, .fInverse = Invert(forward), .fRadiusScale = 3};
  // The warp takes (1, 2) to (2, 4), the scale to (6, 12) and the offset to (16, 32). The affine
  // map first would give (26, 52) instead.
  const dng_point_real64 from(1, 2), to(16, 32);

  ExpectNear(transform.MapPoint(from), to);
  ExpectNear(transform.UnmapPoint(to), from);
  EXPECT_EQ(transform.MapCircle({from, 1}).radius, 6);
  ExpectNear(transform.UnmapCircle({to, 6}).center, from);
  ExpectNear(transform.MapEllipse({from, {1, 2}}).fCenter, to);
  ExpectNear(transform.UnmapEllipse({to, {6, 12}}).fRadius, {1, 2});

  const dng_quad mapped = transform.MapQuad({{{from, {1, 5}, {3, 5}, {3, 2}}}});
  ExpectNear(mapped.fCorners[0], to);
  ExpectNear(transform.UnmapQuad(mapped).fCorners[2], {3, 5});
  // Four equal corners have no area or direction, yet they must still map as points.
  ExpectNear(transform.MapQuad({{from, from, from, from}}).fCorners[0], to);
}

// The farthest corner is (4, 1), 3 rows and 4 columns away.
TEST(Quad, FindsTheFarthestCorner) { EXPECT_EQ(MaxDistanceToCorners({1, 5}, {0, 1, 4, 6}), 5); }

}  // namespace
