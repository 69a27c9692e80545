/*
 * Decides which candidate vanishing points serve as the scene's x, y and z axes, and with which
 * camera. EstimateInitM must run first: it scores triples drawn from `Vc` and leaves the best in
 * `Mcell`, with the all-empty triple last. EstimateMKR then calibrates and refines each entry of
 * `Mcell`, picks the cheapest and writes camera, points, inlier flags and verdict back to the
 * state. Costs add a calibration value, which measures how well a camera fits the points, to a
 * line cost read from `V_res`, with one row per segment and one column per candidate in `V`.
 */
#include "geometry/perspective/calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/platform/log.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The empty triple is appended on top of these, so at most six entries reach the refinement.
constexpr size_t kMostKeptTriples = 5;
/// Each refinement lowers the cost; this only bounds a cost that will not settle.
constexpr int32_t kMostRefinements = 50;
/// A calibration is trusted when it explains the segments this much better than no vanishing point at all.
constexpr double kTrustedRatio = 0.75;
constexpr double kTrustedGain = 1.5;

// NaN compares false with everything, which would upset the minimum searches and the early exits;
// as infinity it simply loses.
double NotNaN(double value) { return std::isnan(value) ? kInfinity : value; }

Triple PointsOf(const std::vector<Vec3>& v, const std::array<int32_t, 3>& triple) {
  return {v[size_t(triple[0])], v[size_t(triple[1])], v[size_t(triple[2])]};
}

std::vector<int32_t> ListOf(const std::array<int32_t, 3>& triple) { return {triple.begin(), triple.end()}; }

// The indices point into `V`. The cost is the calibration value plus the weighted line cost, so
// candidates with different triples can be compared directly.
struct Candidate {
  std::array<int32_t, 3> triple;
  std::vector<int32_t> extra;
  CameraValues camera;
  double cost;
};

// Leaves `start`, `extra` and `screening` at their defaults, so Calibrate derives its starting
// camera from the points themselves.
CalibrationRun RunFor(const TrulineData& state, const Triple& points) {
  return {.mode = state.calib_mode, .points = points, .height = state.height, .width = state.width};
}

// Alternates two steps: reassign the triple under the current camera, then recalibrate the camera
// for that triple. It stops at the first step that fails to lower the cost. `inCell` is the
// triple's entry in `Mcell` and is kept in step with the candidate.
void Refine(const TrulineData& state, Candidate& candidate, std::array<int32_t, 3>& inCell, double firstValue,
            uint32_t threads) {
  const CalibParam& param = *state.calib_param;
  const CandidateSet set{state.V, state.V_res, state.seg_weights, param, threads};
  const double wL = param.line_weight, wE = param.extra_line_weight;
  for (int32_t pass = 0; pass < kMostRefinements; ++pass) {
    const auto& [f, cx, cy, alpha, beta, gamma] = candidate.camera;
    const Mat3 k = CameraMatrix(f, cx, cy), r = RotationFromAngles(alpha, beta, gamma);
    const std::array<int32_t, 3> reassigned = ReassignTriple(candidate.triple, k, r, set);
    const double m =
        NotNaN(firstValue + (wL + wE) * AssignmentCost(ListOf(reassigned), {}, state.seg_weights, state.V_res));
    // An unchanged triple normally ends the loop here, and so does a NaN cost, which has become
    // infinity.
    if (candidate.cost <= m) return;
    candidate.triple = inCell = reassigned;
    candidate.cost = m;

    const std::vector<int32_t> extra = SelectHorizontalPoints(candidate.triple, k, r, set);
    CalibrationRun run = RunFor(state, PointsOf(state.V, candidate.triple));
    for (const int32_t index : extra) run.extra.push_back(state.V[size_t(index)]);
    // The search resumes from the current camera instead of a fresh estimate, except in rotation
    // mode, where Calibrate ignores the start.
    run.start = candidate.camera;
    const CalibrationResult result = Calibrate(run, param);
    // The extra points can lower the share weighted by wE alone, while their deviation from the
    // horizon raises the calibration value. With no extra points the two line terms add up to (wL
    // + wE) times one cost, the same scale as m.
    const double v =
        NotNaN(result.value + wL * AssignmentCost(ListOf(candidate.triple), {}, state.seg_weights, state.V_res) +
               wE * AssignmentCost(ListOf(candidate.triple), extra, state.seg_weights, state.V_res));
    // The reassigned triple and its cost m stay in place on this exit, together with the camera
    // and extra points of the pass before.
    if (v >= m) return;
    candidate.extra = extra;
    candidate.camera = result.camera;
    candidate.cost = v;
  }
}

// One row per segment and one column per listed candidate. An empty list gives an array that was
// never resized.
array<uint8_t> InlierFlags(const TrulineData& state, const std::vector<int32_t>& columns) {
  const size_t n = state.seg_p1.size();
  array<uint8_t> flags;
  if (columns.empty()) return flags;
  flags.resize(n, columns.size(), 1);
  for (size_t k = 0; k < columns.size(); ++k) {
    for (size_t i = 0; i < n; ++i) flags(i, k) = uint8_t(state.V_res(i, size_t(columns[k])) < kInlierDistance);
  }
  return flags;
}

/// Each segment keeps only the first direction that claims it: the three axes, then the extra points.
void MakeExclusive(array<uint8_t>& axes, array<uint8_t>& extra) {
  std::vector<uint8_t> unclaimed(axes.d0(), 1);
  const auto claim = [&](array<uint8_t>& flags) {
    for (uint64_t k = 0; k < flags.d1(); ++k) {
      for (uint64_t i = 0; i < flags.d0(); ++i) {
        flags(i, k) &= unclaimed[i];
        if (flags(i, k)) unclaimed[i] = 0;
      }
    }
  };
  // The order sets the priority: a segment near both axis 0 and axis 2 keeps its flag for axis 0,
  // and no extra point can take a segment from an axis.
  claim(axes);
  claim(extra);
}

}  // namespace

// There is no cap here, unlike in AssignmentCost. Passing one index three times gives the cost of
// that single candidate.
double TripleLineCost(const array<double>& residuals, const std::vector<double>& weights, int32_t a, int32_t b,
                      int32_t c) {
  double sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const double w = weights[i];
    sum += std::min({w * residuals(i, size_t(a)), w * residuals(i, size_t(b)), w * residuals(i, size_t(c))});
  }
  return sum;
}

// Both loops add the segments in the same order, so a candidate's sum does not depend on how the
// range is split. With first = 2 and last = 9, candidates 2 to 5 go through the block of four and
// 6 to 8 through the single loop.
void FlooredLineCosts(const array<double>& residuals, const std::vector<double>& weights, const double* floor,
                      size_t first, size_t last, double* out) {
  const size_t n = weights.size();
  // Four candidates at a time, each its own sum, so that the additions of one do not wait on one another.
  size_t l = first;
  for (; l + 4 <= last; l += 4) {
    // Stepping by n from column to column relies on the columns lying one after another in memory,
    // with exactly one row per weight.
    const double* c0 = &residuals(0, l);
    const double *c1 = c0 + n, *c2 = c1 + n, *c3 = c2 + n;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (size_t i = 0; i < n; ++i) {
      const double f = floor[i], w = weights[i];
      s0 += std::min(f, w * c0[i]);
      s1 += std::min(f, w * c1[i]);
      s2 += std::min(f, w * c2[i]);
      s3 += std::min(f, w * c3[i]);
    }
    out[l - first] = s0, out[l - first + 1] = s1, out[l - first + 2] = s2, out[l - first + 3] = s3;
  }
  for (; l < last; ++l) {
    const double* column = &residuals(0, l);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::min(floor[i], weights[i] * column[i]);
    out[l - first] = sum;
  }
}

// A segment far from every listed candidate pays weight times kInlierDistance, so two empty lists
// give the cost of explaining nothing. An index listed twice changes nothing.
double AssignmentCost(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                      const std::vector<double>& weights, const array<double>& residuals) {
  double sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const double w = weights[i];
    double charge = w * kInlierDistance;
    for (const auto* list : {&first, &second}) {
      for (const int32_t k : *list) charge = std::min(charge, w * residuals(i, size_t(k)));
    }
    sum += charge;
  }
  return sum;
}

// Tries the triples over `Vc`, whose entry 0 stands for an empty slot, so `Vc` must hold at least
// that entry. The cost of three empty slots is the bound to beat, and `best` tightens as cheaper
// triples turn up.
void EstimateInitM(TrulineData& state) {
  const CalibParam& param = *state.calib_param;
  const std::vector<int32_t>& z = state.Vc;
  const size_t n = z.size();
  const double wL = param.line_weight;
  const double base = wL * TripleLineCost(state.V_res, state.seg_weights, z[0], z[0], z[0]);
  double best = base;
  array<double> table(n, n, n);
  std::fill(table.data(), table.data() + table.size(), kInfinity);

  for (size_t a = 0; a < n; ++a) {
    for (size_t b = 0; b < n; ++b) {
      for (size_t c = 0; c < n; ++c) {
        // The x and y slots are not both empty, no point serves two slots, and z is never filled alone.
        const bool admissible = !(a == 0 && b == 0) && (b == 0 || b != a) && (c == 0 || (c != a && c != b));
        if (!admissible) continue;
        const double line = wL * TripleLineCost(state.V_res, state.seg_weights, z[a], z[b], z[c]);
        // The calibration terms are weighted squares, so with weights of zero or more the line
        // cost alone is a lower bound and a triple above `best` can be dropped before any search.
        if (!(line <= best)) continue;
        CalibrationRun run = RunFor(state, PointsOf(state.V, {z[a], z[b], z[c]}));
        run.screening = true;
        const double screened = Calibrate(run, param).value;
        // Even a hundredth of the cost at the start must fit under `best` before the full search
        // is run. Starts that are too steep come back as infinity and fail here; the negated test
        // also drops NaN.
        if (!(screened / 100 + line <= best)) continue;
        run.screening = false;
        const double total = NotNaN(Calibrate(run, param).value + line);
        table(a, b, c) = total;
        best = std::min(best, total);
      }
    }
  }

  const double smallest = *std::min_element(table.data(), table.data() + table.size());
  // With a keep_ratio of 1.5 and a smallest total of 4, totals up to 6 count. When no triple was
  // scored everything is infinite, and the test against `base` below ends the loop at once.
  const auto within = std::count_if(table.data(), table.data() + table.size(),
                                    [&](double t) { return t <= param.keep_ratio * smallest; });
  const size_t keep = std::min(size_t(within), kMostKeptTriples);
  state.Mcell.clear();
  for (size_t kept = 0; kept < keep; ++kept) {
    double* found = std::min_element(table.data(), table.data() + table.size());
    if (!(*found < base)) break;
    const size_t position = size_t(found - table.data());
    // The first index runs fastest: with n = 4, position 27 is a = 3, b = 2, c = 1.
    const size_t a = position % n, b = (position / n) % n, c = position / (n * n);
    if (state.verbosity > 0) {
      LogPrintf("(x, y, z) = %zu, %zu, %zu\nfval = %g\n", a, b, c, *found);
    }
    *found = kInfinity;
    state.Mcell.push_back({z[a], z[b], z[c]});
  }
  // EstimateMKR takes its baseline from the last entry, so this one must stay at the back.
  state.Mcell.push_back({z[0], z[0], z[0]});
}

void EstimateMKR(TrulineData& state) {
  const CalibParam& param = *state.calib_param;
  const double wL = param.line_weight, wE = param.extra_line_weight;
  // This has to be read before the loop below, because Refine may overwrite the last entry of
  // `Mcell`.
  state.eval_ratios[2] = (wL + wE) * AssignmentCost(ListOf(state.Mcell.back()), {}, state.seg_weights, state.V_res);

  // Each kept assignment is refined on its own, and the threads left over share its loops over the candidates.
  std::vector<Candidate> candidates(state.Mcell.size());
  // Eight threads over three candidates leave two for each; four over six would give zero, hence
  // the lower bound of one.
  const uint32_t inner = std::max<uint32_t>(state.threads / uint32_t(std::max<size_t>(candidates.size(), 1)), 1);
  ForRuns(state.threads, candidates.size(), 1, [&](size_t begin, size_t end) {
    for (size_t t = begin; t < end; ++t) {
      // Each index writes its own `Mcell` entry and its own candidate, so the runs need no lock.
      std::array<int32_t, 3>& triple = state.Mcell[t];
      const CalibrationResult first = Calibrate(RunFor(state, PointsOf(state.V, triple)), param);
      Candidate& candidate = candidates[t];
      candidate = {triple, {}, first.camera, 0};
      candidate.cost =
          NotNaN(first.value + (wL + wE) * AssignmentCost(ListOf(triple), {}, state.seg_weights, state.V_res));
      Refine(state, candidate, triple, first.value, inner);
    }
  });
  // On a tie the earlier entry wins.
  const Candidate& chosen = *std::ranges::min_element(candidates, {}, &Candidate::cost);

  state.calib_cost = state.eval_ratios[3] = chosen.cost;
  const auto& [f, cx, cy, alpha, beta, gamma] = chosen.camera;
  state.k0 = {f, cx, cy};
  state.rot0 = {alpha, beta, gamma};
  state.M = MatrixOf(PointsOf(state.V, chosen.triple));
  state.M_idx = chosen.triple;
  state.A_idx = chosen.extra;
  state.M_inliers = InlierFlags(state, ListOf(chosen.triple));
  state.A_inliers = InlierFlags(state, chosen.extra);
  // This must come before the missing points are filled in below; afterwards the rows of `M` no
  // longer tell which axes were found in the picture.
  for (size_t k = 0; k < 3; ++k) state.exist_M[k] = SquaredNorm(state.M.Row(k)) != 0;
  if (state.verbosity > 0) {
    LogPrintf("exist_M = %d%d%d\n", int(state.exist_M[0]), int(state.exist_M[1]), int(state.exist_M[2]));
  }
  state.K0 = CameraMatrix(f, cx, cy);
  state.R0 = RotationFromAngles(state.rot0);
  MakeExclusive(state.M_inliers, state.A_inliers);

  const double base = state.eval_ratios[2], best = state.eval_ratios[3];
  // Both tests must hold. A baseline of 8 and a best of 6 give ratio 0.75 and gain 2, which
  // passes; 4 and 3 have the same ratio but a gain of 1, which fails. A baseline of zero fails as
  // well.
  state.calib_ok = best / base <= kTrustedRatio && base - best > kTrustedGain;

  Triple completed = CompleteVanishingPoints(TripleOf(state.M), state.K0, state.R0);
  for (Vec3& point : completed) {
    // Finite points become (x, y, 1) in image coordinates; points at infinity keep their direction
    // and a third component of 0.
    if (point[2] != 0) point = {point[0] / point[2], point[1] / point[2], 1};
  }
  state.M = MatrixOf(completed);
  if (state.verbosity > 0) {
    LogPrintf("R with only M = ");
    const Vec3 angles = AnglesFromVanishingPoints(completed, state.K0, true);
    LogPrintf("%f, %f, %f\n", angles[0], angles[1], angles[2]);
  }
}

}  // namespace trla
