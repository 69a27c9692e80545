#include "geometry/perspective/vanishing_points.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/platform/log.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

/// The share of segments that are inliers of both, among those that are inliers of either.
double InlierOverlap(const std::vector<double>& a, const std::vector<double>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const bool inA = a[i] < kInlierDistance, inB = b[i] < kInlierDistance;
    both += size_t(inA && inB);
    either += size_t(inA || inB);
  }
  return either == 0 ? 0 : double(both) / double(either);
}

double Sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

/// Which candidates each segment is an inlier of, a row of flags per segment, so that the candidates that hold both
/// sampled segments are found by reading two rows.
class InlierRows {
 public:
  InlierRows(size_t segments, size_t capacity) : fCapacity(capacity), fFlags(segments * capacity, 0) {}
  void Set(size_t candidate, const std::vector<double>& residuals) {
    for (size_t i = 0; i < residuals.size(); ++i) fFlags[i * fCapacity + candidate] = residuals[i] < kInlierDistance;
  }
  const uint8_t* Row(size_t segment) const { return &fFlags[segment * fCapacity]; }

 private:
  size_t fCapacity;
  std::vector<uint8_t> fFlags;
};

void SampleVanishingPoints(TrulineData& state, const std::vector<Vec3>& lines,
                           std::vector<std::vector<double>>& residuals) {
  const VPSParam& param = *state.vps_param;
  const uint64_t n = state.seg_p1.size();
  state.V.clear();
  std::vector<double> sums;
  std::vector<int64_t> inlierCounts;
  InlierRows rows(n, size_t(std::max(param.sampleCount, 0)));
  for (int32_t sample = 0; sample < param.sampleCount; ++sample) {
    const uint64_t e = state.RandomIndex(n);
    uint64_t f = state.RandomIndex(n);
    // A generator that keeps answering e would never let this end.
    for (int32_t draw = 0; f == e && draw < 1000; ++draw) f = state.RandomIndex(n);
    if (f == e) break;

    Vec3 v = Cross(lines[e], lines[f]);
    const double squared = SquaredNorm(v);
    if (squared == 0 || std::isnan(squared)) continue;
    if (squared <= kTinySquare) {
      v = {0, 0, 0};
    } else {
      const double norm = std::sqrt(squared);
      v = {v[0] / norm, v[1] / norm, v[2] / norm};
      if (v[2] != 0) v = {v[0] / v[2], v[1] / v[2], 1};
    }
    std::vector<double> r = SegmentResiduals(state.seg_p1, state.seg_p2, v, kInlierDistance);
    const int64_t inliers = std::ranges::count_if(r, [](double value) { return value < kInlierDistance; });
    if (inliers < param.minInliers) continue;

    // The first candidate with the same inliers, if any.
    const uint8_t *withE = rows.Row(e), *withF = rows.Row(f);
    size_t same = 0;
    for (; same < state.V.size(); ++same) {
      if (!(withE[same] && withF[same])) continue;
      // The overlap is at most the smaller set over the larger, which spares counting most pairs.
      const int64_t known = inlierCounts[same];
      const double bound = double(std::min(inliers, known)) / double(std::max(inliers, known));
      if (bound >= param.identityThreshold && InlierOverlap(residuals[same], r) >= param.identityThreshold) break;
    }
    const double sum = Sum(r);
    if (same == state.V.size()) {
      state.V.push_back(v);
      sums.push_back(sum);
      inlierCounts.push_back(inliers);
    } else if (!(sum < sums[same])) {
      continue;
    }
    state.V[same] = v;
    rows.Set(same, r);
    sums[same] = sum;
    inlierCounts[same] = inliers;
    if (same < residuals.size()) {
      residuals[same] = std::move(r);
    } else {
      residuals.push_back(std::move(r));
    }
  }
}

}  // namespace

std::vector<double> SegmentResiduals(const std::vector<Vec3>& p1, const std::vector<Vec3>& p2, const Vec3& v,
                                     double cap) {
  std::vector<double> r(p1.size(), cap);
  if (IsNull(v)) return r;
  for (size_t i = 0; i < p1.size(); ++i) {
    const Vec3 mid{(p1[i][0] + p2[i][0]) / 2, (p1[i][1] + p2[i][1]) / 2, (p1[i][2] + p2[i][2]) / 2};
    const Vec3 l = Cross(v, mid);
    const double d = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    // Not a number counts as no agreement at all.
    const double distance = std::abs(Dot(l, p1[i])) / d;
    r[i] = d == 0 || !(distance < cap) ? cap : distance;
  }
  return r;
}

void EstimateVanishingPoints(TrulineData& state) {
  const size_t n = state.seg_p1.size();
  std::vector<Vec3> lines(n);
  for (size_t i = 0; i < n; ++i) lines[i] = Unit(Cross(state.seg_p1[i], state.seg_p2[i]));

  std::vector<std::vector<double>> residuals;
  residuals.reserve(size_t(std::max(state.vps_param->sampleCount, 0)) + 1);
  if (n >= 2) SampleVanishingPoints(state, lines, residuals);
  state.V.push_back({0, 0, 0});
  residuals.push_back(std::vector<double>(n, kInlierDistance));

  const size_t count = state.V.size();
  state.V_res.resize_and_clear(n, count, 1);
  for (size_t k = 0; k < count; ++k) {
    for (size_t i = 0; i < n; ++i) state.V_res(i, k) = std::min(residuals[k][i], kInlierDistance);
  }
  residuals.clear();
  if (state.verbosity > 0) LogPrintf("number of V = %d\n", int(count));

  // Greedy choice: each step takes the candidate that lowers the weighted residual most, with every segment taking
  // its best chosen candidate.
  const int32_t most = std::max(state.vps_param->maxChosen, 0);
  state.Vc.assign(1, int32_t(count - 1));
  // Each segment's residual to its best chosen candidate so far; the null point charges the cap.
  std::vector<double> best(n, kInlierDistance);
  std::vector<std::vector<bool>> flags;
  for (int32_t step = 1; step <= most; ++step) {
    size_t chosen = 0;
    double lowest = 0, highest = 0;
    for (size_t k = 0; k < count; ++k) {
      const double* column = &state.V_res(0, k);
      double s = 0;
      for (size_t i = 0; i < n; ++i) s += state.seg_weights[i] * std::min(column[i], best[i]);
      if (k == 0 || s < lowest) lowest = s, chosen = k;
      highest = k == 0 ? s : std::max(highest, s);
    }
    if (highest == 0) break;
    state.Vc.push_back(int32_t(chosen));
    std::vector<bool>& row = flags.emplace_back(n);
    for (size_t i = 0; i < n; ++i) {
      row[i] = state.V_res(i, chosen) < kInlierDistance;
      best[i] = std::min(best[i], state.V_res(i, chosen));
    }
  }

  // Each segment goes to the first chosen candidate that claims it; a candidate with too few goes.
  std::vector<bool> unassigned(n, true);
  std::vector<int32_t> kept{state.Vc.front()};
  for (size_t r = 0; r < flags.size(); ++r) {
    int32_t given = 0;
    for (size_t i = 0; i < n; ++i) {
      if (flags[r][i] && unassigned[i]) {
        unassigned[i] = false;
        ++given;
      }
    }
    if (given >= state.vps_param->minInliers) kept.push_back(state.Vc[r + 1]);
  }
  state.Vc = std::move(kept);
}

}  // namespace trla
