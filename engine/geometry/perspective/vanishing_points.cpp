#include "geometry/perspective/vanishing_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "foundation/platform/log.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

/// Which segments are inliers of a candidate, as their indices and as a row of bits.
struct Inliers {
  std::vector<uint32_t> indices;
  std::vector<uint64_t> bits;
};

Inliers InliersOf(const std::vector<double>& residuals) {
  Inliers out;
  out.bits.assign((residuals.size() + 63) / 64, 0);
  for (size_t i = 0; i < residuals.size(); ++i) {
    if (!(residuals[i] < kInlierDistance)) continue;
    out.indices.push_back(uint32_t(i));
    out.bits[i / 64] |= uint64_t{1} << (i % 64);
  }
  return out;
}

/// The share of segments that are inliers of both, among those that are inliers of either.
double InlierOverlap(const Inliers& a, const Inliers& b) {
  uint64_t both = 0, either = 0;
  for (size_t w = 0; w < a.bits.size(); ++w) {
    both += uint64_t(std::popcount(a.bits[w] & b.bits[w]));
    either += uint64_t(std::popcount(a.bits[w] | b.bits[w]));
  }
  return either == 0 ? 0 : double(both) / double(either);
}

double Sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

/// Which candidates each segment is an inlier of, a row of bits per segment, so that the candidates that hold both
/// sampled segments are found by reading two rows a word at a time.
class InlierRows {
 public:
  InlierRows(size_t segments, size_t capacity) : fWords((capacity + 63) / 64), fBits(segments * fWords, 0) {}
  /// The candidate's inliers were `before` and are now `after`.
  void Set(size_t candidate, const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    const uint64_t bit = uint64_t{1} << (candidate % 64);
    uint64_t* const column = fBits.data() + candidate / 64;
    for (const uint32_t i : before) column[i * fWords] &= ~bit;
    for (const uint32_t i : after) column[i * fWords] |= bit;
  }
  /// The first candidate from `from` on and below `end` of which both segments are inliers, else `end`.
  size_t NextShared(size_t e, size_t f, size_t from, size_t end) const {
    const uint64_t *a = fBits.data() + e * fWords, *b = fBits.data() + f * fWords;
    for (size_t w = from / 64; w * 64 < end; ++w) {
      uint64_t both = a[w] & b[w];
      if (w == from / 64) both &= ~uint64_t{0} << (from % 64);
      if (both != 0) return std::min(end, w * 64 + size_t(std::countr_zero(both)));
    }
    return end;
  }

 private:
  size_t fWords;
  std::vector<uint64_t> fBits;
};

/// A sample's candidate and how it measures the segments, which depend on its pair of segments alone.
struct Sample {
  uint64_t e = 0;
  uint64_t f = 0;
  bool usable = false;
  Vec3 v{};
  std::vector<double> residuals;
  Inliers inliers;
  double sum = 0;
};

void MeasureSample(const TrulineData& state, const std::vector<Vec3>& lines, Sample& sample) {
  Vec3 v = Cross(lines[sample.e], lines[sample.f]);
  const double squared = SquaredNorm(v);
  sample.usable = !(squared == 0 || std::isnan(squared));
  if (!sample.usable) return;
  if (squared <= kTinySquare) {
    v = {0, 0, 0};
  } else {
    const double norm = std::sqrt(squared);
    v = {v[0] / norm, v[1] / norm, v[2] / norm};
    if (v[2] != 0) v = {v[0] / v[2], v[1] / v[2], 1};
  }
  sample.v = v;
  sample.residuals = SegmentResiduals(state.seg_p1, state.seg_p2, v, kInlierDistance);
  sample.inliers = InliersOf(sample.residuals);
  sample.sum = Sum(sample.residuals);
}

void SampleVanishingPoints(TrulineData& state, const std::vector<Vec3>& lines,
                           std::vector<std::vector<double>>& residuals) {
  const VPSParam& param = *state.vps_param;
  const uint64_t n = state.seg_p1.size();
  state.V.clear();

  // The pairs depend on the generator alone, so they are all drawn first.
  std::vector<Sample> samples;
  samples.reserve(size_t(std::max(param.sampleCount, 0)));
  for (int32_t sample = 0; sample < param.sampleCount; ++sample) {
    const uint64_t e = state.RandomIndex(n);
    uint64_t f = state.RandomIndex(n);
    // A generator that keeps answering e would never let this end.
    for (int32_t draw = 0; f == e && draw < 1000; ++draw) f = state.RandomIndex(n);
    if (f == e) break;
    samples.push_back({.e = e, .f = f});
  }

  std::vector<double> sums;
  std::vector<Inliers> inliersOf;
  InlierRows rows(n, size_t(std::max(param.sampleCount, 0)));
  // The samples are measured a batch at a time, which bounds the residuals held, and then taken in turn.
  constexpr size_t kBatch = 256;
  for (size_t batch = 0; batch < samples.size(); batch += kBatch) {
    const size_t end = std::min(samples.size(), batch + kBatch);
    ForRuns(state.threads, end - batch, 4, [&](size_t first, size_t last) {
      for (size_t i = batch + first; i < batch + last; ++i) MeasureSample(state, lines, samples[i]);
    });
    for (size_t i = batch; i < end; ++i) {
      Sample& sample = samples[i];
      if (!sample.usable) continue;
      const auto inliers = int64_t(sample.inliers.indices.size());
      if (inliers < param.minInliers) continue;

      // The first candidate with the same inliers, if any.
      const size_t known = state.V.size();
      size_t same = rows.NextShared(sample.e, sample.f, 0, known);
      for (; same < known; same = rows.NextShared(sample.e, sample.f, same + 1, known)) {
        // The overlap is at most the smaller set over the larger, which spares counting most pairs.
        const auto count = int64_t(inliersOf[same].indices.size());
        const double bound = double(std::min(inliers, count)) / double(std::max(inliers, count));
        if (bound >= param.identityThreshold &&
            InlierOverlap(inliersOf[same], sample.inliers) >= param.identityThreshold) {
          break;
        }
      }
      const double sum = sample.sum;
      if (same == known) {
        state.V.push_back(sample.v);
        sums.push_back(sum);
        inliersOf.emplace_back();
      } else if (!(sum < sums[same])) {
        continue;
      }
      state.V[same] = sample.v;
      rows.Set(same, inliersOf[same].indices, sample.inliers.indices);
      sums[same] = sum;
      inliersOf[same] = std::move(sample.inliers);
      if (same < residuals.size()) {
        residuals[same] = std::move(sample.residuals);
      } else {
        residuals.push_back(std::move(sample.residuals));
      }
    }
    // What was not kept is of no further use.
    for (size_t i = batch; i < end; ++i) samples[i] = {};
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
  ForRuns(state.threads, count, 16, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      for (size_t i = 0; i < n; ++i) state.V_res(i, k) = std::min(residuals[k][i], kInlierDistance);
    }
  });
  residuals.clear();
  if (state.verbosity > 0) LogPrintf("number of V = %d\n", int(count));

  // Greedy choice: each step takes the candidate that lowers the weighted residual most, with every segment taking
  // its best chosen candidate.
  const int32_t most = std::max(state.vps_param->maxChosen, 0);
  state.Vc.assign(1, int32_t(count - 1));
  // Each segment's residual to its best chosen candidate so far; the null point charges the cap.
  std::vector<double> best(n, kInlierDistance);
  std::vector<std::vector<bool>> flags;
  std::vector<double> totals(count);
  for (int32_t step = 1; step <= most; ++step) {
    ForRuns(state.threads, count, 16, [&](size_t first, size_t last) {
      // Four candidates at a time, each its own sum, so that the additions of one do not wait on one another.
      const double* weights = state.seg_weights.data();
      size_t k = first;
      for (; k + 4 <= last; k += 4) {
        const double* c0 = &state.V_res(0, k);
        const double *c1 = c0 + n, *c2 = c1 + n, *c3 = c2 + n;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (size_t i = 0; i < n; ++i) {
          const double b = best[i], w = weights[i];
          s0 += w * std::min(c0[i], b);
          s1 += w * std::min(c1[i], b);
          s2 += w * std::min(c2[i], b);
          s3 += w * std::min(c3[i], b);
        }
        totals[k] = s0, totals[k + 1] = s1, totals[k + 2] = s2, totals[k + 3] = s3;
      }
      for (; k < last; ++k) {
        const double* column = &state.V_res(0, k);
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += weights[i] * std::min(column[i], best[i]);
        totals[k] = s;
      }
    });
    size_t chosen = 0;
    double lowest = 0, highest = 0;
    for (size_t k = 0; k < count; ++k) {
      const double s = totals[k];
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
