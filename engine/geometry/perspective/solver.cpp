/*
 * Takes a gray picture to a camera calibration, with `TrulineData` carrying everything from stage
 * to stage. The picture is scaled to working size, segments are detected, vanishing points are
 * estimated from them, and a camera is calibrated on those points. An accepted calibration goes on
 * to `OptimizeHomography`; a failed one goes to `HandleDegenerateCase`. The stages must run in
 * this order, as each reads what earlier ones left in the state.
 */
#include "geometry/perspective/solver.h"

#include <algorithm>
#include <cmath>

#include "foundation/platform/log.h"
#include "geometry/perspective/calibration.h"
#include "geometry/perspective/homography_optimization.h"
#include "geometry/perspective/horizon.h"
#include "geometry/perspective/segment_detector.h"
#include "geometry/perspective/solver_parallel.h"
#include "geometry/perspective/solver_state.h"
#include "geometry/perspective/vanishing_points.h"

namespace trla {
namespace {

void PrintVector(const char* title, const Vec3& v) {
  LogPrintf("%s = [ ", title);
  LogPrintf("%f, %f, %f ]\n\n", v[0], v[1], v[2]);
}

void PrintCalibration(const TrulineData& state) {
  for (size_t i = 0; i < state.Vc.size(); ++i) {
    // `Vc` holds indices into `V`, not points.
    const Vec3& v = state.V[size_t(state.Vc[i])];
    LogPrintf("  Vc[%zu] (vid %d): %g, %g, %g\n", i, int(state.Vc[i]), v[0], v[1], v[2]);
  }
  LogPrintf("Estimated M (idx): [%d, %d, %d ]\n", int(state.M_idx[0]), int(state.M_idx[1]), int(state.M_idx[2]));
  LogPrintf("Estimated M\n");
  for (size_t r = 0; r < 3; ++r) LogPrintf("  %f, %f, %f\n", state.M(r, 0), state.M(r, 1), state.M(r, 2));
  PrintVector("k0", state.k0);
  PrintVector("rot0", state.rot0);
  LogPrintf("Estimated A (idx): [ ");
  for (const int32_t index : state.A_idx) LogPrintf("%d ", int(index));
  LogPrintf("]\n");
  const auto& [lines, second, base, best] = state.eval_ratios;
  LogPrintf("Eval ratios = %.4f, %.4f, (%4f, %4f)\n", lines, second, base, best);
}

/// Runs the calibration stages when the vanishing points allow one; true when it gave a finite cost.
bool Calibrate(TrulineData& state) {
  // A single vanishing point is not enough to calibrate on.
  if (state.Vc.size() <= 1) return false;
  {
    const auto timer = state.MakeTimer("truline_img estimate_init_M");
    if (state.verbosity > 0) LogPrintf("Initial camera calibration.\n");
    EstimateInitM(state);
    if (state.verbosity > 0) LogPrintf("  Mcell is %zu x 3x3.\n", state.Mcell.size());
  }
  // The size is tested first, so `front` is not called on an empty list. A lone triple made up of
  // null points gives the optimisation nothing to work on.
  const bool onlyNull = state.Mcell.size() == 1 && std::ranges::all_of(state.Mcell.front(), [&](int32_t index) {
                          return IsNull(state.V[size_t(index)]);
                        });
  if (onlyNull) return false;
  const auto timer = state.MakeTimer("truline_img estimate_MKR");
  if (state.verbosity > 0) LogPrintf("Optimizing camera calibration.\n");
  EstimateMKR(state);
  // False for a NaN cost as well as for an infinite one.
  return state.calib_cost < std::numeric_limits<double>::infinity();
}

}  // namespace

// Replaces `state.image` by its scaled version. With an empty picture or too few segments it
// returns early, without the fallback camera.
void TrulineSolve(TrulineData& state) {
  const int32_t longSide = std::max(state.image.width, state.image.height);
  if (longSide <= 0) return;
  // Working pixels per original pixel: a long side of 4000 and a `max_size` of 1000 give 0.25.
  state.scale = double(state.max_size) / longSide;
  if (uint64_t(longSide) != state.max_size) {
    const auto timer = state.MakeTimer("truline_img initial resize");
    ResizeGray(state.image, state.image, float(state.scale), state.threads);
  }
  // Read back from the image, so that later stages use the size it really has after scaling.
  state.height = state.image.height;
  state.width = state.image.width;
  // The test above covers the long side alone; this one also stops a picture whose short side is
  // zero.
  if (state.width <= 0 || state.height <= 0) return;
  MakeSolverParams(state, std::max(state.width, state.height));

  // The horizon's segments need only the working image, so with threads to spare they are found beside the
  // others, in case the calibration fails; but not from a picture enlarged beyond the working image, which would
  // take longer than the rest of the detection.
  GrayImage reduced;
  // Holds a reference to `reduced`, which therefore has to be declared first and outlive it.
  SegmentDetector horizonSegments(reduced);
  const bool ahead = state.threads > 1 && float(std::max(state.width, state.height)) >= kHorizonSide;
  {
    const auto timer = state.MakeTimer("truline_img line segment detection");
    if (state.verbosity > 0) LogPrintf("line segment detection.\n");
    if (ahead) {
      // Both run at once: the first fills `state`, while the second gets it as const and has its
      // own image and detector to write to.
      BothOf(
          state.threads, [&] { DetectLineSegments(state); },
          [&] { DetectHorizonSegments(state, reduced, horizonSegments); });
    } else {
      DetectLineSegments(state);
    }
  }
  // Null when the segments were not looked for ahead. The pointer is to a local, so it must not be
  // kept beyond this call.
  const SegmentDetector* const found = ahead ? &horizonSegments : nullptr;
  const size_t n = state.seg_p1.size();
  // At least two segments are required, however low `minInliers` is set.
  if (n < size_t(std::max(state.vps_param->minInliers, 2))) return;
  if (state.verbosity > 0) LogPrintf("number of line segments = %u.\n", unsigned(n));

  bool calibrated;
  {
    const auto timer = state.MakeTimer("truline_img calibration");
    {
      const auto vpTimer = state.MakeTimer("truline_img VP");
      if (state.verbosity > 0) LogPrintf("VP computation.\n");
      EstimateVanishingPoints(state);
    }
    calibrated = Calibrate(state);
  }
  // No finite cost was reached, so there is no camera to refine.
  if (!calibrated) {
    HandleDegenerateCase(state, found);
    return;
  }
  // Printed before the next test, so that a calibration turned down there still appears in the
  // log.
  if (state.verbosity > 0) PrintCalibration(state);
  // A finite cost alone is not enough: the calibration must also be flagged as good and have the
  // second entry of its triple.
  if (!state.calib_ok || !state.exist_M[1]) {
    HandleDegenerateCase(state, found);
    return;
  }
  // Last, because it refines a calibration that has passed both tests.
  OptimizeHomography(state);
  if (state.verbosity > 0) {
    LogPrintf("new K\n");
    for (size_t r = 0; r < 3; ++r) LogPrintf("  %f, %f, %f\n", state.K(r, 0), state.K(r, 1), state.K(r, 2));
  }
}

}  // namespace trla
