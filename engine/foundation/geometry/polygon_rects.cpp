// Upright rectangles inside a polygon.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundation/core/scalar.h"
#include "foundation/geometry/polygon.h"

namespace {

using Edge = zv_polygon::Edge;
using Point = zv_polygon::Point;
using Rect = zv_polygon::Rect;

Point InwardNormal(const Edge& edge) {
  const Point along = edge.to - edge.from;
  return 1 / std::sqrt(Dot(along, along)) * Point(-along.h, along.v);
}

/// The least of Dot(direction, p) over the rectangle.
double Lowest(const Rect& rect, Point direction) {
  return Dot(direction, {direction.v > 0 ? rect.t : rect.b, direction.h > 0 ? rect.l : rect.r});
}

/// How far a rectangle and an edge overlap, seen from either side of each axis that could separate them. The edge cuts
/// into the rectangle when all are positive.
std::array<double, 6> Overlaps(const Rect& rect, const Edge& edge) {
  const Point normal = InwardNormal(edge);
  const double line = Dot(normal, edge.from);
  return {std::max(edge.from.v, edge.to.v) - rect.t,
          rect.b - std::min(edge.from.v, edge.to.v),
          std::max(edge.from.h, edge.to.h) - rect.l,
          rect.r - std::min(edge.from.h, edge.to.h),
          line - Lowest(rect, normal),
          -Lowest(rect, -1.0 * normal) - line};
}

/// The first fraction of the way at which every overlap, each changing linearly, exceeds `depth`.
std::optional<double> FirstOverlap(const std::array<double, 6>& before, const std::array<double, 6>& after,
                                   double depth) {
  double first = 0;
  double last = 1;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] <= depth && after[i] <= depth) return std::nullopt;
    if (before[i] <= depth) first = std::max(first, (depth - before[i]) / (after[i] - before[i]));
    if (after[i] <= depth) last = std::min(last, (depth - before[i]) / (after[i] - before[i]));
  }
  return first < last ? std::optional(first) : std::nullopt;
}

Rect CenteredRect(Point center, Point halfSize) {
  return Rect(-halfSize.v, -halfSize.h, halfSize.v, halfSize.h) + center;
}

/// The centres, Dot(normal, centre) = offset and within `reach`, at which a rectangle touches some part of the outline.
struct Track {
  Point normal;
  double offset;
  Rect reach;
};

/// A corner can slide along an edge, and a side along a vertex that points inward.
std::vector<Track> TracksOf(const zv_polygon& polygon, Point halfSize, double tolerance) {
  const Rect shape = CenteredRect({}, halfSize);
  const Point margin = halfSize + Point(tolerance, tolerance);
  std::vector<Track> tracks;
  for (size_t i = 0; i < polygon.Points().size(); ++i) {
    const Edge edge = polygon.EdgeTo(i);
    if (edge.from == edge.to) continue;
    const auto addTrack = [&](Point normal, const Rect& reach) {
      tracks.push_back({normal, Dot(normal, edge.to) - Lowest(shape, normal), reach});
    };
    const Point halfEdge = 0.5 * (edge.to - edge.from);
    addTrack(InwardNormal(edge),
             CenteredRect(edge.from + halfEdge, margin + Point(std::abs(halfEdge.v), std::abs(halfEdge.h))));

    const Point onward = polygon.Points()[(i + 1) % polygon.Points().size()] - edge.to;
    if (Cross(halfEdge, onward) > 0) continue;
    for (const Point axis : {Point(1, 0), Point(0, 1), Point(-1, 0), Point(0, -1)}) {
      if (Dot(axis, halfEdge) >= 0 && Dot(axis, onward) <= 0) addTrack(axis, CenteredRect(edge.to, margin));
    }
  }
  return tracks;
}

bool Reaches(const Track& track, Point point) {
  return point.v >= track.reach.t && point.v <= track.reach.b && point.h >= track.reach.l && point.h <= track.reach.r;
}

/// Where two tracks meet; not a number for parallel ones.
Point Junction(const Track& a, const Track& b) {
  const Point scaled = {a.offset * b.normal.h - b.offset * a.normal.h, b.offset * a.normal.v - a.offset * b.normal.v};
  return 1 / Cross(a.normal, b.normal) * scaled;
}

}  // namespace

bool zv_polygon::RectFitsInside(const Rect& rect) const {
  const double tolerance = Tolerance();
  for (size_t i = 0; i < fPoints.size(); ++i) {
    const Edge edge = EdgeTo(i);
    if (edge.from != edge.to && std::ranges::min(Overlaps(rect, edge)) > tolerance) return false;
  }
  return Contains(rect.Center());
}

zv_polygon::Contact zv_polygon::WalkToBoundary(const Rect& from, const Rect& to) const {
  const double tolerance = Tolerance();
  Contact contact;
  for (size_t i = 0; i < fPoints.size(); ++i) {
    const Edge edge = EdgeTo(i);
    if (edge.from == edge.to) continue;
    const auto before = Overlaps(from, edge);
    const auto after = Overlaps(to, edge);
    // Grazing an edge does not stop the rectangle; an edge that does stops it at the first touch.
    if (!FirstOverlap(before, after, tolerance)) continue;
    const double fraction = FirstOverlap(before, after, 0).value_or(0);
    if (fraction < contact.fraction) contact = {fraction, edge};
  }
  return contact;
}

zv_polygon::Rect zv_polygon::GrowRectToward(const Rect& inner, const Rect& outer) const {
  const double fraction = WalkToBoundary(inner, outer).fraction;
  if (fraction == 1) return outer;
  return {Lerp(inner.t, outer.t, fraction), Lerp(inner.l, outer.l, fraction), Lerp(inner.b, outer.b, fraction),
          Lerp(inner.r, outer.r, fraction)};
}

zv_polygon::Rect zv_polygon::MoveRectBy(const Rect& rect, Point offset) const {
  return GrowRectToward(rect, rect + offset);
}

zv_polygon::Rect zv_polygon::FitCenteredRect(const Rect& rect) const {
  const Rect center = CenteredRect(rect.Center(), {});
  return Contains(rect.Center()) ? GrowRectToward(center, rect) : center;
}

zv_polygon::Rect zv_polygon::PlaceRect(const Rect& rect) const {
  if (fPoints.size() < 3 || rect.W() * rect.H() > SignedArea()) return {};
  if (RectFitsInside(rect)) return rect;

  // The nearest free place touches the outline: it is the foot of one track, or where two meet.
  const Point target = rect.Center();
  const Point halfSize = {rect.H() / 2, rect.W() / 2};
  Rect best;
  double bestDistance = std::numeric_limits<double>::infinity();
  const auto consider = [&](Point center) {
    const double distance = Dot(center - target, center - target);
    if (distance >= bestDistance || !RectFitsInside(CenteredRect(center, halfSize))) return;
    best = CenteredRect(center, halfSize);
    bestDistance = distance;
  };
  const std::vector<Track> tracks = TracksOf(*this, halfSize, Tolerance());
  for (auto track = tracks.begin(); track != tracks.end(); ++track) {
    const double gap = track->offset - Dot(track->normal, target);
    if (Square(gap) >= bestDistance) continue;
    if (const Point foot = target + gap * track->normal; Reaches(*track, foot)) consider(foot);
    for (auto other = tracks.begin(); other != track; ++other) {
      if (const Point point = Junction(*track, *other); Reaches(*track, point) && Reaches(*other, point))
        consider(point);
    }
  }
  return best;
}

zv_polygon::Rect zv_polygon::LargestRect(double minimumSide) const {
  constexpr int kBisections = 32;
  const Rect box = BoundingBox();
  Rect best;
  double fitting = minimumSide;
  double tooLarge = std::min(box.W(), box.H());
  for (int step = 0; step < kBisections && fitting < tooLarge; ++step) {
    const double side = step == 0 ? tooLarge : (fitting + tooLarge) / 2;
    const Rect square = PlaceRect(CenteredRect(box.Center(), {side / 2, side / 2}));
    (square.IsEmpty() ? tooLarge : fitting) = side;
    if (square.NotEmpty()) best = square;
  }
  if (best.IsEmpty()) return {};

  for (double Rect::* side : {&Rect::r, &Rect::b, &Rect::l, &Rect::t}) {
    Rect stretched = best;
    stretched.*side = box.*side;
    best = GrowRectToward(best, stretched);
  }
  return best;
}
