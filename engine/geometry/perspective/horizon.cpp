// The horizon of a scene that gives no usable calibration: groups of near-horizontal segments that lie on one line
// or on one gentle arc, scored by the share of the image's width that they cover.

#include "geometry/perspective/horizon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/platform/log.h"
#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/segment_detector.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

constexpr float kPi = 3.1415927f;
/// The share of the width that a group must cover.
constexpr float kLeastScore = 0.4f;
/// Segments this near the longest one in length all contribute.
constexpr double kLengthSpread = 0.1;
constexpr int32_t kArcSteps = 10;
constexpr float kArcStepDegrees = 0.2f;
constexpr float kHorizonTolerance = 2.0f;

/// Entry (j, i), at j + n * i: segment j belongs to the group of segment i.
class Adjacency {
 public:
  explicit Adjacency(size_t n) : fN(n), fEntries(n * n, 0) {}
  uint8_t& operator()(size_t j, size_t i) { return fEntries[j + fN * i]; }
  uint8_t operator()(size_t j, size_t i) const { return fEntries[j + fN * i]; }
  uint8_t* Column(size_t i) { return &fEntries[fN * i]; }

 private:
  size_t fN;
  std::vector<uint8_t> fEntries;
};

double Distance(FloatPoint p, double x, double y) {
  const double dx = p.x - x, dy = p.y - y;
  return std::sqrt(dx * dx + dy * dy);
}

/// Entry j of column i of the collinear adjacency: segment j lies on segment i's line.
bool OnLine(const SegmentInfo& i, const SegmentInfo& j, float tolerance) {
  return i.line.DistanceOf(j.p1.x, j.p1.y) <= tolerance && i.line.DistanceOf(j.p2.x, j.p2.y) <= tolerance;
}

/// Column i of the adjacency along a circle tangent to i at its midpoint, turning by `degrees` over the width.
void ArcColumn(const std::vector<SegmentInfo>& records, size_t i, int32_t width, float degrees, float tolerance,
               uint8_t* column) {
  const float signedRadius = float(width) * 180 / float(double(degrees) * 3.141592653589793);
  const double radius = std::abs(signedRadius);
  const SegmentInfo& r = records[i];
  const double g = std::hypot(r.line.a, r.line.b);
  const double zx = (r.p1.x + r.p2.x) / 2.0 + signedRadius * r.line.a / g;
  const double zy = (r.p1.y + r.p2.y) / 2.0 + signedRadius * r.line.b / g;
  for (size_t j = 0; j < records.size(); ++j) {
    // Both ends within the tolerance of the circle; the second end is measured only when the first passes, and a
    // second end that is not a number does not count against it.
    const double first = std::abs(radius - Distance(records[j].p2, zx, zy));
    column[j] = first <= tolerance && !(std::abs(radius - Distance(records[j].p1, zx, zy)) > tolerance);
  }
}

/// How many positions of i's axis the members of column i's group of i's class cover.
float Coverage(const std::vector<SegmentInfo>& records, size_t i, const uint8_t* column,
               std::vector<uint8_t>& covered) {
  covered.assign(size_t(std::max(records[i].axis_size, 0)), 0);
  for (size_t j = 0; j < records.size(); ++j) {
    if (!column[j] || records[j].IsHorizontal() != records[i].IsHorizontal()) continue;
    for (int32_t k = std::max(records[j].lo, 0); k <= records[j].hi && k < int32_t(covered.size()); ++k) {
      covered[size_t(k)] = 1;
    }
  }
  return float(std::count(covered.begin(), covered.end(), uint8_t{1}));
}

}  // namespace

Horizon DetectHorizon(const SegmentDetector& detector, float tolerance, uint32_t threads) {
  const std::vector<SegmentInfo> records = BuildSegmentInfo(detector);
  const size_t n = records.size();
  if (n == 0) return {};
  const int32_t width = detector.work.width;

  // Each segment's group: the segments on its line, or on the first arc through it that covers more of the width.
  Adjacency best(n);
  std::vector<float> score(n, 0);
  ForRuns(threads, n, 4, [&](size_t begin, size_t end) {
    std::vector<uint8_t> arc(n), covered;
    for (size_t i = begin; i < end; ++i) {
      uint8_t* column = best.Column(i);
      for (size_t j = 0; j < n; ++j) column[j] = j == i || OnLine(records[i], records[j], tolerance);
      score[i] = Coverage(records, i, column, covered);
      for (int32_t t = -kArcSteps; t <= kArcSteps; ++t) {
        if (t == 0) continue;
        ArcColumn(records, i, width, kArcStepDegrees * float(t), tolerance, arc.data());
        const float count = Coverage(records, i, arc.data(), covered);
        if (count > score[i]) score[i] = count, std::copy(arc.begin(), arc.end(), column);
      }
    }
  });
  for (size_t i = 0; i < n; ++i) {
    score[i] = records[i].angle > 45 ? 0 : score[i] / std::cos(records[i].angle * kPi / 180);
    score[i] /= float(std::max(width, 1));
  }
  if (!(*std::ranges::max_element(score) >= kLeastScore)) return {};

  // Only near-horizontal segments say where the horizon runs: a vertical edge as long as the horizon would turn it.
  std::vector<size_t> level;
  for (size_t i = 0; i < n; ++i) {
    if (records[i].angle <= 45) level.push_back(i);
  }
  if (level.empty()) return {};
  const double longest = records[level.front()].length;
  double x = 0, y = 0;
  for (const size_t i : level) {
    if (!(std::abs(longest - records[i].length) / longest <= kLengthSpread)) break;
    std::vector<const SegmentInfo*> members;
    for (size_t k = 0; k < n; ++k) {
      if (best(k, i)) members.push_back(&records[k]);
    }
    const Line line = FitWeightedLine(members);
    const double norm = std::hypot(line.a, line.b);
    x += line.a / norm;
    y += line.b / norm;
  }
  Horizon horizon{true, {double(float(x)), double(float(y)), 0}};
  if (!std::isfinite(horizon.normal[0]) || !std::isfinite(horizon.normal[1])) return {};
  return horizon;
}

void DetectHorizonSegments(const TrulineData& state, GrayImage& reduced, SegmentDetector& detector) {
  ResizeGray(state.image, reduced, kHorizonSide / float(std::max({state.image.width, state.image.height, 1})),
             state.threads);
  detector.threads = state.threads;
  detector.Detect(0);
}

void HandleDegenerateCase(TrulineData& state, const SegmentDetector* segments) {
  const std::shared_ptr<TrulineTimerObject> timer = state.MakeTimer("truline_img handle_degen_case");
  GrayImage reduced;
  SegmentDetector detector(reduced);
  if (segments == nullptr) {
    DetectHorizonSegments(state, reduced, detector);
    segments = &detector;
  }
  const Horizon horizon = DetectHorizon(*segments, kHorizonTolerance, state.threads);

  state.M = Mat3();
  if (horizon.found) {
    const auto [x, y, z] = horizon.normal;
    if (state.verbosity > 0) {
      LogPrintf("Horizon detected.\n");
      LogPrintf("%s = [ ", "Horizon equation");
      LogPrintf("%f, %f, %f ]\n\n", x, y, z);
    }
    // The direction along the horizon, a point at infinity.
    state.M.SetRow(0, {-y, x, 0});
  } else if (state.verbosity > 0) {
    LogPrintf("No horizon is detected.\n");
  }
  state.K0 = InitialCamera(state.height, state.width, TripleOf(state.M));
  state.rot0 = AnglesFromVanishingPoints(TripleOf(state.M), state.K0, true);
  state.R0 = RotationFromAngles(state.rot0);
  state.K = state.K0;
}

}  // namespace trla
