/*
 * Turns a gray image into a list of straight segments and hands them to the solver's state.
 * `Detect` finds raw segments, joins collinear ones until a pass removes none, drops the short
 * ones and leaves the rest longest first. `seg_start`, `seg_end` and `seg_lines` are parallel
 * arrays, which sorting and pruning must change together. `DetectLineSegments` runs two detectors
 * side by side: the fine one supplies the segments and weights, the coarse one the curve points,
 * and the line ratio comes from both.
 */
#include "geometry/perspective/segment_detector.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/platform/log.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

// In pixels of the image that the detector works on, so the same gap spans more of the picture in
// the coarse detection.
constexpr int32_t kMergeGap = 10;
constexpr float kMergeDistance = 1.0f;
constexpr int32_t kMostMergePasses = 100;
constexpr int32_t kDuplicateDistance = 6;
constexpr float kDuplicateMargin = 10.0f;
/// The long side of the second, coarse detection, whose leftovers are the curve points.
constexpr float kCoarseSide = 320;

float LengthOf(FloatPoint a, FloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// (b, -a) runs along the line, so its angle is folded first to 0 to 180 and then to 0 to 90
// degrees. For y = x, stored as (1, -1, 0), atan2(-1, -1) is -135, which becomes 135 and then 45.
float AngleOfLine(const Line& line) {
  constexpr float kPi = 3.1415927f;
  float angle = std::abs(float(std::atan2(-line.a, line.b))) / kPi * 180;
  if (angle > 90) angle = 180 - angle;
  return angle;
}

// Compacts the three arrays in place; `out` never passes `i`, so no entry is overwritten before it
// is read. `keep` needs one flag per segment.
void SegmentDetector::Keep(const std::vector<bool>& keep) {
  size_t out = 0;
  for (size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    seg_start[out] = seg_start[i];
    seg_end[out] = seg_end[i];
    seg_lines[out] = seg_lines[i];
    ++out;
  }
  seg_start.resize(out);
  seg_end.resize(out);
  seg_lines.resize(out);
}

void SegmentDetector::SortByLength() {
  std::vector<size_t> order(SegmentCount());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<float> lengths(order.size());
  for (size_t i = 0; i < order.size(); ++i) lengths[i] = LengthOf(seg_start[i], seg_end[i]);
  // Stable, so segments of equal length keep their order and the result is repeatable.
  std::ranges::stable_sort(order, [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
  std::vector<FloatPoint> starts, ends;
  std::vector<Line> lines;
  for (const size_t i : order) {
    starts.push_back(seg_start[i]);
    ends.push_back(seg_end[i]);
    lines.push_back(seg_lines[i]);
  }
  seg_start = std::move(starts);
  seg_end = std::move(ends);
  seg_lines = std::move(lines);
}

// A segment of exactly `minLength` stays.
void SegmentDetector::RemoveShort(int32_t minLength) {
  std::vector<bool> keep(SegmentCount());
  for (size_t i = 0; i < keep.size(); ++i) keep[i] = !(LengthOf(seg_start[i], seg_end[i]) < float(minLength));
  Keep(keep);
}

// Snapshots the detector's segments; `index` equals the position in the list, which
// `MergeCollinear` relies on. The extents are measured against `work`, so `FindSegments` must have
// filled it.
std::vector<SegmentInfo> BuildSegmentInfo(const SegmentDetector& detector) {
  std::vector<SegmentInfo> records;
  records.reserve(detector.SegmentCount());
  for (size_t i = 0; i < detector.SegmentCount(); ++i) {
    SegmentInfo r{.index = int32_t(i),
                  .p1 = detector.seg_start[i],
                  .p2 = detector.seg_end[i],
                  .line = detector.seg_lines[i],
                  .length = LengthOf(detector.seg_start[i], detector.seg_end[i]),
                  .angle = AngleOfLine(detector.seg_lines[i]),
                  .lo = 0,
                  .hi = 0,
                  .axis_size = 0};
    const bool horizontal = r.IsHorizontal();
    r.axis_size = horizontal ? detector.work.width : detector.work.height;
    const float a = horizontal ? r.p1.x : r.p1.y, b = horizontal ? r.p2.x : r.p2.y;
    // To the nearest pixel, within the axis: ends at 12.6 and 3.2 give `hi` 13 and `lo` 3.
    const auto rounded = [&](float v) { return std::clamp(int32_t(v + 0.5f), 0, std::max(r.axis_size - 1, 0)); };
    r.lo = rounded(std::min(a, b));
    r.hi = rounded(std::max(a, b));
    records.push_back(r);
  }
  return records;
}

void SegmentDetector::FindSegments() {
  // The blur works in place, so it gets a copy and `source` stays as it was.
  work = source;
  GaussianBlur(work, blur_sigma, threads);
  SobelGradient(work, gradient, std::max<uint64_t>(border, 1), threads);
  GrowChains();
  FitLines();
}

void SegmentDetector::Detect(int32_t minLength) {
  FindSegments();
  if (SegmentCount() == 0) return;
  // Merging goes through the segments in order, so the longest get to absorb the others first.
  SortByLength();
  for (int32_t pass = 0; pass < kMostMergePasses; ++pass) {
    // A joined segment has a new line and extent, which may reach segments that were out of reach
    // before; hence the repeated passes.
    const size_t before = SegmentCount();
    MergeCollinear(kMergeDistance, kMergeGap);
    if (SegmentCount() == before) break;
  }
  if (minLength > 0) RemoveShort(minLength);
  // Joining changes lengths, and `RemoveDuplicates` needs the longest first.
  SortByLength();
}

// Expects the segments longest first, so that the longer of two near-copies is the one kept. A
// segment already removed does not remove others.
void SegmentDetector::RemoveDuplicates(int32_t distance, float margin) {
  std::vector<SegmentInfo> records = BuildSegmentInfo(*this);
  const float d = float(distance);
  for (const SegmentInfo& i : records) {
    if (i.removed) continue;
    for (SegmentInfo& j : records) {
      if (j.index == i.index || j.removed) continue;
      // The extents first, since they cost nothing to compare.
      if (!(float(j.lo - i.lo) > -margin && float(j.hi - i.hi) < margin)) continue;
      const double d1 = i.line.DistanceOf(j.p1.x, j.p1.y), d2 = i.line.DistanceOf(j.p2.x, j.p2.y);
      if (std::max(d1, d2) <= d) j.removed = true;
    }
  }
  std::vector<bool> keep(records.size());
  for (size_t i = 0; i < records.size(); ++i) keep[i] = !records[i].removed;
  Keep(keep);
}

// Expects `state.image` at its working size, with `max_size` as its long side.
void DetectLineSegments(TrulineData& state) {
  SegmentDetector fine(state.image);
  fine.border = uint64_t(state.lsd_param->border);
  fine.threads = state.threads;
  const auto minLength =
      int32_t(uint64_t(double(std::max(state.height, state.width)) * std::max(state.lsd_param->minLengthRatio, 0.0)));
  // With a `max_size` of 1280 this is 0.25, and a coarse pixel at 100 goes back to 400 below.
  const float s = kCoarseSide / float(state.max_size);
  GrayImage reduced;
  SegmentDetector coarse(reduced);
  coarse.threads = state.threads;
  // The coarse detection needs nothing of the fine one.
  BothOf(
      state.threads,
      [&] {
        fine.Detect(minLength);
        fine.RemoveDuplicates(kDuplicateDistance, kDuplicateMargin);
      },
      [&] {
        // `coarse` refers to `reduced`, so the image must be filled before detection starts.
        ResizeGray(state.image, reduced, s, state.threads);
        coarse.Detect(0);
      });

  const size_t n = fine.SegmentCount();
  state.seg_p1.clear();
  state.seg_p2.clear();
  for (size_t i = 0; i < n; ++i) {
    state.seg_p1.push_back({fine.seg_start[i].x, fine.seg_start[i].y, 1});
    state.seg_p2.push_back({fine.seg_end[i].x, fine.seg_end[i].y, 1});
  }
  state.seg_weights.assign(n, 0);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    total += state.seg_weights[i] =
        std::hypot(state.seg_p2[i][0] - state.seg_p1[i][0], state.seg_p2[i][1] - state.seg_p1[i][1]);
  }
  // The weights average 1.
  const double mean = n == 0 ? 1 : total / double(n);
  // Lengths of 10 and 30 have a mean of 20 and become 0.5 and 1.5. If all lengths are zero, each
  // weight is 1.
  for (double& weight : state.seg_weights) weight = mean > 0 ? weight / mean : 1;

  state.eval_ratios[0] = coarse.line_ratio > fine.line_ratio ? coarse.line_ratio : fine.line_ratio;

  state.circle_P.clear();
  // These are the chains in which no straight stretch was found and the segments that
  // `ValidateLines` turned down.
  for (const PixelList& piece : coarse.non_straight) {
    for (const PixelPos p : piece) state.circle_P.push_back({float(p.x) / s, float(p.y) / s, 1});
  }
  if (state.verbosity > 0) LogPrintf("circle_P size = %u\n", unsigned(state.circle_P.size()));
}

}  // namespace trla
