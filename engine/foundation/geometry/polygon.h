#pragma once

#include <optional>
#include <vector>

#include "foundation/core/rect.h"

class dng_matrix;

/// A closed outline that does not cross itself. Everything but Contains and Simplify expects a positive SignedArea,
/// which is counter-clockwise on the screen. A rectangle that lies inside may touch the outline.
class zv_polygon {
 public:
  using Point = dng_point_real64;
  using Rect = dng_rect_real64;

  struct Edge {
    Point from;
    Point to;
  };

  /// How far a changing rectangle gets, from 0 to 1, and the edge that stops it.
  struct Contact {
    double fraction = 1;
    std::optional<Edge> edge;
  };

  zv_polygon() = default;
  explicit zv_polygon(std::vector<Point> points) : fPoints(std::move(points)) {}

  const std::vector<Point>& Points() const { return fPoints; }
  /// The edge that ends at the point `index`.
  Edge EdgeTo(size_t index) const { return {fPoints[(index ? index : fPoints.size()) - 1], fPoints[index]}; }

  /// A straight horizontal or vertical run keeps only its ends.
  void AppendPoint(Point point);
  /// By an affine map of (v, h, 1); keeps the direction of the outline.
  void Transform(const dng_matrix& matrix);
  /// Drops the points that lie within `tolerance` of what remains (Douglas and Peucker).
  void Simplify(double tolerance);

  double SignedArea() const;
  Rect BoundingBox() const;
  bool Contains(Point point) const;
  bool RectFitsInside(const Rect& rect) const;

  /// Moves the sides of `from`, which lies inside, toward those of `to`, all in proportion.
  Contact WalkToBoundary(const Rect& from, const Rect& to) const;
  Rect GrowRectToward(const Rect& inner, const Rect& outer) const;
  /// By as much of the offset as keeps it inside.
  Rect MoveRectBy(const Rect& rect, Point offset) const;
  /// Shrunk about its centre until it lies inside; to nothing when the centre does not.
  Rect FitCenteredRect(const Rect& rect) const;

  /// The nearest rectangle of the same size that lies inside; all zero when there is none.
  Rect PlaceRect(const Rect& rect) const;
  /// The rectangle inside whose shorter side is longest; all zero unless that exceeds `minimumSide`.
  Rect LargestRect(double minimumSide = 0) const;

  bool operator==(const zv_polygon&) const = default;

 private:
  /// Distances below this count as touching.
  double Tolerance() const;

  std::vector<Point> fPoints;
};

zv_polygon MakeRectanglePolygon(const dng_rect_real64& rect);

double SegmentDistanceSquared(dng_point_real64 point, dng_point_real64 from, dng_point_real64 to);

/// The separate pieces of the polygon that lie within the rectangle.
std::vector<zv_polygon> ClipPolygonToRect(const zv_polygon& polygon, const dng_rect_real64& rect);
