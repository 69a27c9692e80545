// Second thoughts of a calibrated camera: which candidates serve the axes, and which further ones lie on the
// horizon.

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/perspective/calibration.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// cos 12.5 degrees: directions nearer than this to a chosen one, or to its opposite, are not chosen again.
const double kExclusionCos = std::cos(0.2181661564992912);

// Costs are compared with `<`, which is false for NaN, so a NaN first candidate would stay the
// lowest for good. As infinity it loses to every finite cost.
double NotNaN(double value) { return std::isnan(value) ? kInfinity : value; }

// The indices must be valid ones into `v`: the cast would turn -1 into a huge offset.
Triple PointsOf(const std::vector<Vec3>& v, const std::array<int32_t, 3>& triple) {
  return {v[size_t(triple[0])], v[size_t(triple[1])], v[size_t(triple[2])]};
}

// Carries image points back through the inverse of `p` to unit directions, so that component 0, 1
// or 2 is the cosine of the angle to that axis. The matrix is inverted once for all points.
std::vector<Vec3> Directions(const Mat3& p, const std::vector<Vec3>& points) {
  const Mat3 inverse = Invert3x3(p);
  std::vector<Vec3> out(points.size());
  for (size_t l = 0; l < points.size(); ++l) out[l] = Unit(inverse * points[l]);
  return out;
}

// Bars for good the candidates around `d`, `d` itself included. The limit is about 0.976: a
// direction 10 degrees away (0.985) is barred, one 15 degrees away (0.966) is not.
void Exclude(const Vec3& d, const std::vector<Vec3>& directions, std::vector<double>& exclusion) {
  for (size_t l = 0; l < directions.size(); ++l) {
    if (std::abs(Dot(d, directions[l])) > kExclusionCos) exclusion[l] = kInfinity;
  }
}

}  // namespace

// Tries every candidate in each slot of the triple while the other two slots keep the points
// passed in. The slots are judged against `triple` and not `out`, so a replacement in one does not
// influence the next.
std::array<int32_t, 3> ReassignTriple(const std::array<int32_t, 3>& triple, const Mat3& k, const Mat3& r,
                                      const CandidateSet& c) {
  const Triple points = PointsOf(c.V, triple);
  const Mat3 p = k * r * SignMatrix(points, k(0, 2), k(1, 2));
  const std::vector<Vec3> directions = Directions(p, c.V);
  const Triple completed = CompleteVanishingPoints(points, k, r);
  const double wA = c.param.angle_weight, wL = c.param.line_weight;
  const double lineCost = TripleLineCost(c.residuals, c.weights, triple[0], triple[1], triple[2]);

  // Slots for which nothing cheaper turns up keep their index.
  std::array<int32_t, 3> out = triple;
  std::vector<double> scores(c.V.size());
  for (size_t slot = 0; slot < 3; ++slot) {
    const double axis = FoldedAxisAngle(BackProject(p, completed[slot])[slot]);
    // The cost to beat: the angle of the slot's completed point to its axis, plus the line cost of
    // the whole triple.
    const double current = NotNaN(wA * axis * axis + wL * lineCost);
    // What each segment is charged by the two slots that stay.
    const size_t a = size_t(triple[(slot + 1) % 3]), b = size_t(triple[(slot + 2) % 3]);
    std::vector<double> others(c.weights.size());
    for (size_t i = 0; i < others.size(); ++i) {
      // The cheaper of the two counts: weight 2 with residuals 0.3 and 0.1 gives 0.2.
      others[i] = std::min(c.weights[i] * c.residuals(i, a), c.weights[i] * c.residuals(i, b));
    }
    ForRuns(c.threads, c.V.size(), 16, [&](size_t first, size_t last) {
      // The line costs are written into `scores` first and then replaced in place by the full
      // cost. Each run touches its own range alone, so the threads share no element.
      FlooredLineCosts(c.residuals, c.weights, others.data(), first, last, &scores[first]);
      for (size_t l = first; l < last; ++l) {
        const double angle = FoldedAxisAngle(directions[l][slot]);
        scores[l] = NotNaN(wA * angle * angle + wL * scores[l]);
      }
    });
    double lowest = kInfinity;
    int32_t best = -1;
    for (size_t l = 0; l < c.V.size(); ++l) {
      if (best < 0 || scores[l] < lowest) lowest = scores[l], best = int32_t(l);
    }
    // The comparison is strict, so a tie keeps the present point.
    if (best >= 0 && lowest < current) out[slot] = best;
  }
  return out;
}

// Greedy choice: each round adds the candidate that lowers the total cost most, until none lowers
// it. Returns indices into `c.V` in the order chosen.
std::vector<int32_t> SelectHorizontalPoints(const std::array<int32_t, 3>& triple, const Mat3& k, const Mat3& r,
                                            const CandidateSet& c) {
  // No sign matrix is needed here, since a reversed direction costs the same: 80 degrees becomes
  // 100, and both are 10 away from 90.
  const std::vector<Vec3> directions = Directions(k * r, c.V);
  const size_t count = c.V.size(), n = c.weights.size();
  const double wA = c.param.angle_weight, wE = c.param.extra_line_weight;
  std::vector<double> penalty(count);
  for (size_t l = 0; l < count; ++l) {
    // Degrees off the plane perpendicular to axis 1. A direction at 87 degrees to the axis gives
    // -3 and a penalty of 9 `wA`; one along the axis gives 8100 `wA`.
    const double e = SafeAcos(directions[l][1]) * kDegreesPerRadian - 90;
    penalty[l] = wA * e * e;
  }
  std::vector<double> exclusion(count, 0);
  Exclude(directions[size_t(triple[0])], directions, exclusion);
  Exclude(directions[size_t(triple[2])], directions, exclusion);

  std::vector<double> cost(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = c.weights[i];
    // What each segment costs with the triple alone; this is the level that further points must
    // improve on.
    cost[i] = std::min({w * c.residuals(i, size_t(triple[2])), w * c.residuals(i, size_t(triple[1])),
                        w * c.residuals(i, size_t(triple[0]))});
    total += cost[i];
  }
  // Brings the total to the scale of the scores it is compared with.
  total *= wE;

  std::vector<int32_t> chosen;
  chosen.reserve(8);
  // Each point chosen lowers the total, so no more than every candidate once.
  std::vector<double> scores(count);
  while (chosen.size() < count) {
    ForRuns(c.threads, count, 16, [&](size_t first, size_t last) {
      FlooredLineCosts(c.residuals, c.weights, cost.data(), first, last, &scores[first]);
      for (size_t l = first; l < last; ++l) scores[l] = NotNaN(wE * scores[l] + penalty[l] + exclusion[l]);
    });
    size_t best = 0;
    double lowest = kInfinity;
    for (size_t l = 0; l < count; ++l) {
      if (l == 0 || scores[l] < lowest) lowest = scores[l], best = l;
    }
    // Also ends the loop when every candidate left is barred, since infinity is not below the
    // total.
    if (!(lowest < total)) break;
    chosen.push_back(int32_t(best));
    const double added = penalty[best];
    // Penalties pile up: after a choice costing 4, a candidate with a penalty of 1 carries 5. That
    // keeps the scores of the next round comparable with `total`, which holds the penalties of all
    // points chosen so far.
    for (double& value : penalty) value += added;
    Exclude(directions[best], directions, exclusion);
    for (size_t i = 0; i < n; ++i) cost[i] = std::min(cost[i], c.weights[i] * c.residuals(i, best));
    total = lowest;
  }
  return chosen;
}

}  // namespace trla
