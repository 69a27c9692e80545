/*
 * Tests fitting, moving and growing rectangles inside a polygon, as well as clipping and
 * simplifying it. On random stars the results are judged by brute force: each rectangle must lie
 * inside, and random probes must not find a better one. A small arch with exact binary coordinates
 * gives answers that can be compared exactly. Points are vertical first, and rectangles are top,
 * left, bottom, right.
 */
#include "foundation/geometry/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"

namespace {

using Point = dng_point_real64;
using Rect = dng_rect_real64;

/// By brute force: no vertex is within the rectangle, and a fine grid over it is within the polygon.
bool LiesInside(const zv_polygon& polygon, const Rect& rect) {
  constexpr int kSteps = 12;
  // Shrunk a little, so that a rectangle which merely touches an edge or a corner counts as
  // inside.
  const Rect inner(rect.t + 1e-9, rect.l + 1e-9, rect.b - 1e-9, rect.r - 1e-9);
  // A thin spike could pass between the grid points; its tip would show up here.
  for (const Point p : polygon.Points()) {
    if (p.v > inner.t && p.v < inner.b && p.h > inner.l && p.h < inner.r) return false;
  }
  // The counters are double so that i / kSteps is a fraction and not an integer division.
  for (double i = 0; i <= kSteps; ++i) {
    for (double j = 0; j <= kSteps; ++j) {
      if (!polygon.Contains({Lerp(inner.t, inner.b, i / kSteps), Lerp(inner.l, inner.r, j / kSteps)})) return false;
    }
  }
  return true;
}

// Here v and h are half the height and half the width.
Rect Around(Point center, double v, double h) { return Rect(-v, -h, v, h) + center; }

/// Two legs that stand on the bottom of the unit square.
const zv_polygon kArch({{0, 0}, {1, 0}, {1, 0.25}, {0.5, 0.25}, {0.5, 0.75}, {1, 0.75}, {1, 1}, {0, 1}});

TEST(Polygon, RectanglesStayInsideRandomStarsAndAreTheBestThere) {
  std::mt19937 random;
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
  for (int round = 0; round < 60; ++round) {
    zv_polygon star;
    for (int i = 0, count = 5 + round % 12; i < count; ++i) {
      const double angle = DegreesToRadians(360.0 * i / count);
      // No radius is below 0.4 and no two vertices are more than 72 degrees apart, so a circle of
      // 0.4 * cos 36 = 0.32 about the origin is inside. The small rectangle reaches 0.18 from its
      // centre and so has a place in every star.
      star.AppendPoint(uniform(0.4, 1) * Point(std::cos(angle), std::sin(angle)));
    }
    const Rect small = Around({}, 0.1, 0.15);
    const Rect wanted = small + Point(uniform(-1, 1), uniform(-1, 1));
    const Rect placed = star.PlaceRect(wanted);
    const Rect largest = star.LargestRect();
    const Rect fitted = star.FitCenteredRect(Around({0.1, 0}, 1, 2));
    for (const Rect& rect : {placed, largest, fitted, star.MoveRectBy(small, wanted.Center()),
                             star.GrowRectToward(small, {-2, -0.5, 0.1, 3})}) {
      EXPECT_TRUE(rect.NotEmpty() && LiesInside(star, rect)) << round;
    }
    // Half sides of 0.501 make the rectangle 0.2 per cent larger, which must already be too much.
    EXPECT_FALSE(star.RectFitsInside(Around(fitted.Center(), fitted.H() * 0.501, fitted.W() * 0.501)));

    const auto distance = [&](Point p) { return std::hypot(p.v - wanted.Center().v, p.h - wanted.Center().h); };
    const double halfSide = std::min(largest.W(), largest.H()) * 0.501;
    for (int probe = 0; probe < 500; ++probe) {
      const Point center(uniform(-1, 1), uniform(-1, 1));
      // No probe may find a spot for the small rectangle that is nearer to the wanted centre.
      EXPECT_FALSE(distance(center) < distance(placed.Center()) && star.RectFitsInside(small + center)) << round;
      // LargestRect is judged by its shorter side: a square slightly wider than that must not fit
      // around the middle.
      EXPECT_FALSE(star.RectFitsInside(Around(0.3 * center, halfSide, halfSide))) << round;
    }
  }
}

TEST(Polygon, RectanglesSlideAlongEdgesThatTheyTouch) {
  EXPECT_EQ(kArch.LargestRect(), Rect(0, 0, 0.5, 1));
  EXPECT_EQ(kArch.LargestRect(0.5), Rect());
  // Sliding right stops at the far edge, and sliding down enters the leg, which is exactly as wide
  // as the rectangle.
  EXPECT_EQ(kArch.MoveRectBy({0, 0, 0.5, 0.25}, {0, 3}), Rect(0, 0.75, 0.5, 1));
  EXPECT_EQ(kArch.MoveRectBy({0, 0, 0.5, 0.25}, {2, 0}), Rect(0.5, 0, 1, 0.25));
  // At 0.75 high it is too tall for the bar, and at 0.5 wide too broad for a leg.
  EXPECT_EQ(kArch.PlaceRect({0, 0, 0.75, 0.5}), Rect());
  EXPECT_TRUE(kArch.FitCenteredRect(Around({0.75, 0.5}, 1, 1)).IsEmpty());
}

TEST(Polygon, ClippingSeparatesPieces) {
  const std::vector<zv_polygon> legs = ClipPolygonToRect(kArch, {0.5, -1, 0.75, 2});
  ASSERT_EQ(legs.size(), 2u);
  // Each leg contributes 0.25 * 0.25.
  EXPECT_EQ(legs[0].SignedArea() + legs[1].SignedArea(), 0.125);
  EXPECT_EQ(ClipPolygonToRect(kArch, {0, 0, 1, 1}), std::vector{kArch});
  EXPECT_EQ(ClipPolygonToRect(kArch, {0.125, 0.25, 0.25, 0.75}).at(0).SignedArea(), 0.0625);
  // This is exactly the gap between the legs: shared edges alone make no piece.
  EXPECT_TRUE(ClipPolygonToRect(kArch, {0.5, 0.25, 1, 0.75}).empty());
}

TEST(Polygon, MirroringKeepsTheDirectionAndSimplifyingTheCorners) {
  zv_polygon polygon({{0, 0}, {0.5, 0.01}, {1, 0}, {1, 1}, {0.5, 0.8}, {0, 1}});
  // The negative factor mirrors the polygon, which would turn the area negative if the order of
  // the points were kept.
  polygon.Transform(dng_matrix_3by3(-2, 1, 1));
  polygon.Simplify(0.05);
  EXPECT_EQ(polygon.Points().size(), 5u);
  // The bump of 0.01 is within the tolerance and goes; the notch of 0.2 stays. The unit square
  // less 0.5 * 0.2 is 0.9, and the factor of 2 doubles it.
  EXPECT_NEAR(polygon.SignedArea(), 1.8, 1e-12);
  polygon.Simplify(10);
  EXPECT_EQ(polygon.Points().size(), 1u);
}

}  // namespace
