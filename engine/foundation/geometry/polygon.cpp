/*
 * Builds, simplifies, measures and clips closed outlines. The points form a ring in which
 * EdgeTo(0) joins the last to the first, so a loop over the indices visits the whole outline.
 * ClipPolygonToRect cuts by one side after another and hands the pieces of each cut to the next. A
 * cut gathers the runs of outline inside a HalfPlane and links them along the cutting line into
 * closed pieces.
 */
#include "foundation/geometry/polygon.h"

#include <algorithm>
#include <utility>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"

namespace {

using Point = zv_polygon::Point;
using Rect = zv_polygon::Rect;

/// The side of a line on which Depth is positive.
struct HalfPlane {
  // Member pointers let the same code cut along either axis. For a bottom side at 10 the sign is
  // -1, so a point at v = 7 has depth 3.
  double Point::* across;
  double Point::* along;
  double limit;
  double sign;

  double Depth(Point point) const { return sign * (point.*across - limit); }

  Point Crossing(Point inside, Point outside) const {
    // Depths of 3 inside and -1 outside put the crossing 3/4 of the way along.
    Point point = inside + Depth(inside) / (Depth(inside) - Depth(outside)) * (outside - inside);
    // Removes rounding error, so that the crossing has a depth of exactly 0.
    point.*across = limit;
    return point;
  }
};

/// The stretches of the outline that run inside, each from where it enters to where it leaves.
std::vector<std::vector<Point>> RunsInside(const zv_polygon& polygon, const HalfPlane& half, size_t outsideIndex) {
  std::vector<std::vector<Point>> runs;
  const size_t count = polygon.Points().size();
  // Starting at a point known to be outside means that no run is cut in two by the start, and that
  // a run exists before anything is added to its back.
  for (size_t step = 1; step <= count; ++step) {
    const auto [from, to] = polygon.EdgeTo((outsideIndex + step) % count);
    const bool wasInside = half.Depth(from) > 0;
    if (half.Depth(to) > 0) {
      if (!wasInside) runs.push_back({half.Crossing(to, from)});
      runs.back().push_back(to);
    } else if (wasInside) {
      runs.back().push_back(half.Crossing(from, to));
    }
  }
  return runs;
}

void ClipToHalfPlane(const zv_polygon& polygon, const HalfPlane& half, std::vector<zv_polygon>& pieces) {
  const auto outside = std::ranges::find_if(polygon.Points(), [&](Point point) { return half.Depth(point) < 0; });
  // An outline that merely touches the line stays whole. One that lies wholly outside yields no
  // runs and so no pieces.
  if (outside == polygon.Points().end()) return pieces.push_back(polygon);
  std::vector<std::vector<Point>> runs = RunsInside(polygon, half, outside - polygon.Points().begin());

  // Along the line, the nth place where the outline leaves and the nth where it enters bound one stretch of inside.
  std::vector<std::pair<double, size_t>> entries;
  std::vector<std::pair<double, size_t>> exits;
  for (size_t run = 0; run < runs.size(); ++run) {
    entries.emplace_back(runs[run].front().*half.along, run);
    exits.emplace_back(runs[run].back().*half.along, run);
  }
  std::ranges::sort(entries);
  std::ranges::sort(exits);
  std::vector<size_t> successors(runs.size());
  // If run A enters at 1 and leaves at 7, and run B enters at 5 and leaves at 3, then B leads to A
  // and A to B: one piece. Had A left at 3 and B at 7, each would close on itself.
  for (size_t n = 0; n < runs.size(); ++n) successors[exits[n].second] = entries[n].second;

  for (size_t first = 0; first < runs.size(); ++first) {
    zv_polygon piece;
    // Taking a run's points empties it, which marks it as used. The walk therefore ends on
    // returning to its first run, and later starts skip runs already taken.
    for (size_t run = first; !runs[run].empty(); run = successors[run]) {
      for (const Point point : std::exchange(runs[run], {})) piece.AppendPoint(point);
    }
    if (!piece.Points().empty()) pieces.push_back(std::move(piece));
  }
}

}  // namespace

void zv_polygon::AppendPoint(Point point) {
  if (fPoints.size() >= 2) {
    const auto [from, to] = EdgeTo(fPoints.size() - 1);
    // The comparison is exact and covers upright and level runs alone: after (0, 0) and (0, 5),
    // adding (0, 9) drops the middle point.
    if ((point.v == from.v && point.v == to.v) || (point.h == from.h && point.h == to.h)) fPoints.pop_back();
  }
  fPoints.push_back(point);
}

void zv_polygon::Transform(const dng_matrix& matrix) {
  for (Point& point : fPoints) point = MapAffine(matrix, point);
  // A negative determinant mirrors the outline and would flip the sign of its area; reversing the
  // points restores it.
  if (matrix[0][0] * matrix[1][1] < matrix[1][0] * matrix[0][1]) std::ranges::reverse(fPoints);
}

void zv_polygon::Simplify(double tolerance) {
  const size_t count = fPoints.size();
  if (count < 2) return;
  const auto at = [&](size_t index) { return fPoints[index % count]; };
  const auto farthestBetween = [&](size_t first, size_t last) -> std::optional<size_t> {
    std::optional<size_t> farthest;
    double greatest = 0;
    for (size_t i = first + 1; i < last; ++i) {
      const double distance = SegmentDistanceSquared(at(i), at(first), at(last));
      // The first candidate must reach the tolerance, and later ones must be strictly farther, so
      // the earliest of equals wins.
      if (farthest ? distance <= greatest : distance < Square(tolerance)) continue;
      farthest = i;
      greatest = distance;
    }
    return farthest;
  };

  // Index `count` wraps to point 0, so this finds the point farthest from point 0, an extreme one
  // that is worth keeping.
  const size_t anchor = farthestBetween(0, count).value_or(0);
  std::vector<bool> isKept(count);
  isKept[anchor] = true;
  // Both ends of a range are already kept. The first range runs once around the ring from the
  // anchor back to itself; if nothing reaches the tolerance, the anchor alone remains.
  for (std::vector<std::pair<size_t, size_t>> ranges = {{anchor, anchor + count}}; !ranges.empty();) {
    const auto [first, last] = ranges.back();
    ranges.pop_back();
    if (const auto middle = farthestBetween(first, last)) {
      isKept[*middle % count] = true;
      ranges.insert(ranges.end(), {{first, *middle}, {*middle, last}});
    }
  }

  std::vector<Point> kept;
  for (size_t i = 0; i < count; ++i) {
    if (isKept[i]) kept.push_back(fPoints[i]);
  }
  fPoints = std::move(kept);
}

double zv_polygon::SignedArea() const {
  double sum = 0;
  for (size_t i = 0; i < fPoints.size(); ++i) sum += Cross(EdgeTo(i).from, fPoints[i]);
  return sum / 2;
}

zv_polygon::Rect zv_polygon::BoundingBox() const {
  if (fPoints.empty()) return {};
  const auto [top, bottom] = std::ranges::minmax(fPoints, {}, &Point::v);
  const auto [left, right] = std::ranges::minmax(fPoints, {}, &Point::h);
  return {top.v, left.h, bottom.v, right.h};
}

double zv_polygon::Tolerance() const {
  const Rect box = BoundingBox();
  // Grows with the largest coordinate, as rounding errors do: 5000 gives 5e-9, and anything up to
  // 1 gives 1e-12.
  return std::max({1.0, -box.t, -box.l, box.b, box.r}) * 1e-12;
}

bool zv_polygon::Contains(Point point) const {
  bool isInside = false;
  for (size_t i = 0; i < fPoints.size(); ++i) {
    const auto [a, c] = EdgeTo(i);
    // Counts the edges crossed on the way toward greater h; an odd number means inside. The strict
    // comparisons count a shared vertex consistently and rule out level edges before the division.
    isInside ^= (point.v < c.v) != (point.v < a.v) && point.h < (a.h - c.h) * (point.v - c.v) / (a.v - c.v) + c.h;
  }
  return isInside;
}

zv_polygon MakeRectanglePolygon(const dng_rect_real64& rect) {
  return zv_polygon({rect.TL(), {rect.b, rect.l}, rect.BR(), {rect.t, rect.r}});
}

double SegmentDistanceSquared(dng_point_real64 point, dng_point_real64 from, dng_point_real64 to) {
  const Point edge = to - from;
  // Clamping keeps the nearest position on the segment, and the test for equal ends avoids 0 / 0.
  const double position = from == to ? 0 : Clamp01(Dot(point - from, edge) / Dot(edge, edge));
  const Point offset = point - from - position * edge;
  return Dot(offset, offset);
}

std::vector<zv_polygon> ClipPolygonToRect(const zv_polygon& polygon, const dng_rect_real64& rect) {
  const HalfPlane sides[] = {{&Point::v, &Point::h, rect.t, 1},
                             {&Point::h, &Point::v, rect.l, 1},
                             {&Point::v, &Point::h, rect.b, -1},
                             {&Point::h, &Point::v, rect.r, -1}};
  std::vector<zv_polygon> pieces = {polygon};
  for (const HalfPlane& side : sides) {
    // The exchange empties `pieces` first, so that the clipped parts can be added to it while the
    // old ones are read.
    for (const zv_polygon& piece : std::exchange(pieces, {})) ClipToHalfPlane(piece, side, pieces);
  }
  const Rect box = polygon.BoundingBox();
  const double leastArea = Square(std::max({1.0, -box.t, -box.l, box.b, box.r})) * 1e-12;
  // Drops slivers left by rounding; the negated test also drops pieces whose area is negative or
  // NaN.
  std::erase_if(pieces, [&](const zv_polygon& piece) { return !(piece.SignedArea() > leastArea); });
  return pieces;
}
