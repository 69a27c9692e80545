// Joins segments that lie on one line and follow one another along it with short gaps.

#include <algorithm>
#include <cmath>

#include "geometry/perspective/segment_detector.h"

namespace trla {
namespace {

/// Along i's axis, which segment of i's class that lies on i's line, within `distance` at both ends, covers each
/// position; -1 for none.
void CoverageMap(const std::vector<SegmentInfo>& records, const SegmentInfo& i, float distance,
                 std::vector<int32_t>& map) {
  // Cleared for each `i`, because the buffer is reused and its axis may differ.
  map.assign(size_t(std::max(i.axis_size, 0)), -1);
  for (const SegmentInfo& j : records) {
    // Extents can only be compared along the same axis, so steep and flat segments are kept apart.
    if (j.removed || j.IsHorizontal() != i.IsHorizontal()) continue;
    if (!(i.line.DistanceOf(j.p1.x, j.p1.y) <= distance && i.line.DistanceOf(j.p2.x, j.p2.y) <= distance)) continue;
    // Later records paint over earlier ones: 20 to 30 of index 5 over 0 to 40 of index 2 leaves
    // index 2 at 0 to 19 and 31 to 40. A segment painted over completely does not show up in the
    // map.
    for (int32_t k = std::max(j.lo, 0); k <= j.hi && k < int32_t(map.size()); ++k) map[size_t(k)] = j.index;
  }
}

}  // namespace

Line FitWeightedLine(const std::vector<const SegmentInfo*>& segments) {
  // About the first end point, in doubles, as in `FitLine`.
  const double x0 = segments.empty() ? 0 : segments.front()->p1.x, y0 = segments.empty() ? 0 : segments.front()->p1.y;
  // Each segment counts as two points of weight `g`, hence 2 g in the sum of weights. Segments of
  // length zero have no influence.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (const SegmentInfo* s : segments) {
    const double g = s->length;
    const double x1 = s->p1.x - x0, y1 = s->p1.y - y0, x2 = s->p2.x - x0, y2 = s->p2.y - y0;
    n += 2 * g;
    sx += g * (x1 + x2), sy += g * (y1 + y2);
    sxx += g * (x1 * x1 + x2 * x2), syy += g * (y1 * y1 + y2 * y2), sxy += g * (x1 * y1 + x2 * y2);
  }
  const double dx = n * sxx - sx * sx, dy = n * syy - sy * sy, cxy = n * sxy - sx * sy;
  // Solves for y or for x, whichever has the larger spread as its divisor, so a vertical line does
  // not divide by zero.
  if (dx > dy) {
    const double slope = cxy / dx, intercept = (sy * sxx - sxy * sx) / dx;
    return {slope, -1, intercept + y0 - slope * x0};
  }
  if (dy > 0) {
    const double slope = cxy / dy, intercept = (syy * sx - sxy * sy) / dy;
    return {-1, slope, intercept + x0 - slope * y0};
  }
  // No spread at all: a horizontal line through the first end point.
  return {0, -1, y0};
}

// Each surviving segment in turn gathers the others on its line by walking outwards from its
// middle, and takes them over under its own index. The detector's arrays keep their size until the
// final `Keep`, so the indices hold throughout the pass.
void SegmentDetector::MergeCollinear(float distance, int32_t gap) {
  std::vector<SegmentInfo> records = BuildSegmentInfo(*this);
  std::vector<int32_t> map;
  for (SegmentInfo& i : records) {
    if (i.removed || i.axis_size <= 0) continue;
    CoverageMap(records, i, distance, map);
    const int32_t size = int32_t(map.size());
    const int32_t mid = (i.lo + i.hi) / 2;

    int32_t q = mid;
    for (int32_t counter = 0; q < size; ++q) {
      // Covered positions refill the allowance and empty ones use it up. With a gap of 10 and
      // cover ending at 50, cover that resumes at 61 is reached, but at 62 it is not.
      counter = map[size_t(q)] >= 0 ? gap : counter - 1;
      if (counter < 0) break;
    }
    // The walk ends past the last cover or off the map, so the end is brought back to a covered
    // position.
    int32_t upper = std::min(size - 1, q);
    while (map[size_t(upper)] < 0 && upper > mid) --upper;
    q = mid;
    for (int32_t counter = 0; q >= 0; --q) {
      counter = map[size_t(q)] >= 0 ? gap : counter - 1;
      if (counter < 0) break;
    }
    int32_t lower = std::max(q, 0);
    while (map[size_t(lower)] < 0 && lower < mid) ++lower;
    if (lower > upper) continue;

    std::vector<int32_t> values(map.begin() + lower, map.begin() + upper + 1);
    std::ranges::sort(values);
    // Leaves each segment once, along with the -1 of any gap. A single value means there is
    // nothing to join.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() < 2) continue;

    std::vector<const SegmentInfo*> members;
    members.reserve(20);
    for (const int32_t index : values) {
      if (index < 0) continue;
      members.push_back(&records[size_t(index)]);
    }
    const Line line = FitWeightedLine(members);
    const float angle = AngleOfLine(line);
    // The refitted line can fall on the other side of 45 degrees, so the axis is chosen anew.
    const bool horizontal = angle < 45;
    // The outermost end points must be gathered before `i` is changed, since `members` may point
    // to `i` itself.
    FloatPoint smallest = i.p1, largest = i.p1;
    for (const SegmentInfo* member : members) {
      for (const FloatPoint p : {member->p1, member->p2}) {
        const float along = horizontal ? p.x : p.y;
        if (along < (horizontal ? smallest.x : smallest.y)) smallest = p;
        if (along > (horizontal ? largest.x : largest.y)) largest = p;
      }
    }
    for (const SegmentInfo* member : members) {
      if (member->index != i.index) records[size_t(member->index)].removed = true;
    }
    const int32_t axis = horizontal ? work.width : work.height;
    const auto rounded = [&](float v) { return std::clamp(int32_t(v + 0.5f), 0, std::max(axis - 1, 0)); };
    // The record is updated too, so that segments later in this pass are compared with the joined
    // one.
    i.line = line;
    i.angle = angle;
    // The outermost end points generally lie a little off the new line, so their feet on it become
    // the ends.
    i.p1 = line.Projection(smallest.x, smallest.y);
    i.p2 = line.Projection(largest.x, largest.y);
    i.length = std::hypot(i.p1.x - i.p2.x, i.p1.y - i.p2.y);
    i.lo = rounded(horizontal ? smallest.x : smallest.y);
    i.hi = rounded(horizontal ? largest.x : largest.y);
    i.axis_size = axis;
    i.removed = false;
    seg_start[size_t(i.index)] = i.p1;
    seg_end[size_t(i.index)] = i.p2;
    seg_lines[size_t(i.index)] = line;
  }
  std::vector<bool> keep(records.size());
  for (size_t k = 0; k < records.size(); ++k) keep[k] = !records[k].removed;
  Keep(keep);
}

}  // namespace trla
