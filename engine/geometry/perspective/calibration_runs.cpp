// One calibration run: the camera that best explains a triple of vanishing points, by a simplex search.

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "foundation/math/nelder_mead.h"
#include "geometry/perspective/calibration.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

constexpr double kLargestStartAngle = 45;
constexpr double kTolerance = 0.001;
constexpr int32_t kMostIterations = 2000;

// The function the simplex search minimises. It sees just the values the mode leaves free and
// takes the others from the parameters. It refers to the run and the parameters without copying
// them, so both must outlive it.
class CalibrationCost {
 public:
  CalibrationCost(const CalibrationRun& run, const CalibParam& param, const Mat3& sign)
      : fRun(run), fParam(param), fSign(sign), fLongSide(std::max(run.height, run.width)) {}

  /// The six values from the free ones of the mode.
  CameraValues Complete(std::span<const double> free) const {
    switch (fRun.mode) {
      case kCalibrateFocal: return {free[0], fParam.center_x, fParam.center_y, free[1], free[2], free[3]};
      case kCalibrateRotation: return {fParam.focal, fParam.center_x, fParam.center_y, free[0], free[1], free[2]};
      default: return {free[0], free[1], free[2], free[3], free[4], free[5]};
    }
  }
  // The inverse of Complete: the order of the values must match there, or the search would vary
  // the wrong ones.
  std::vector<double> Free(const CameraValues& c) const {
    switch (fRun.mode) {
      case kCalibrateFocal: return {c[0], c[3], c[4], c[5]};
      case kCalibrateRotation: return {c[3], c[4], c[5]};
      default: return {c.begin(), c.end()};
    }
  }

  double operator()(std::span<const double> free) const {
    const auto [f, cx, cy, alpha, beta, gamma] = Complete(free);
    double cost = 0;
    if (fRun.mode != kCalibrateRotation) {
      const double a = std::abs(f), b = fLongSide;
      // The penalty is symmetric in ratio: for a long side of 1000, focal lengths of 500 and 2000
      // both give 2 - 1 = 1.
      const double r = std::max(a, b) / std::min(a, b) - 1;
      cost += fParam.focal_weight * r * r;
    }
    if (fRun.mode == kCalibrateAll) {
      cost += fParam.center_weight *
              ((cx - fParam.center_x) * (cx - fParam.center_x) + (cy - fParam.center_y) * (cy - fParam.center_y));
    }
    cost += fParam.tilt_weight * alpha * alpha + fParam.pan_weight * beta * beta + fParam.roll_weight * gamma * gamma;

    // The search is unconstrained and may step to a negative focal length, which is judged by its
    // size.
    const double focal = fRun.mode == kCalibrateRotation ? f : std::abs(f);
    const Mat3 inverse = Invert3x3(CameraMatrix(focal, cx, cy) * RotationFromAngles(alpha, beta, gamma) * fSign);
    for (size_t slot = 0; slot < 3; ++slot) {
      if (IsNull(fRun.points[slot])) continue;
      // The inverse takes the point to a direction in scene axes, whose component for its own slot
      // is the cosine of the angle to that axis. Folding makes opposite directions equal.
      const double deviation = FoldedAxisAngle(Unit(inverse * fRun.points[slot])[slot]);
      cost += fParam.angle_weight * deviation * deviation;
    }
    for (const Vec3& h : fRun.extra) {
      // A horizontal direction has no y component, so acos gives 90 and the error is 0; a
      // component of 0.5 gives 60, an error of -30.
      const double e = SafeAcos(Unit(inverse * h)[1]) * kDegreesPerRadian - 90;
      cost += fParam.angle_weight * e * e;
    }
    return cost;
  }

 private:
  const CalibrationRun& fRun;
  const CalibParam& fParam;
  Mat3 fSign;
  double fLongSide;
};

}  // namespace

CalibrationResult Calibrate(const CalibrationRun& run, const CalibParam& param) {
  CameraValues start;
  Mat3 ks;
  // Rotation mode estimates its angles afresh even when a start is given.
  if (!run.start || run.mode == kCalibrateRotation) {
    ks = InitialCamera(run.height, run.width, run.points);
    // The fixed values must replace the estimates before the angles are computed, since those
    // depend on the camera matrix.
    if (run.mode != kCalibrateAll) ks(0, 2) = param.center_x, ks(1, 2) = param.center_y;
    if (run.mode == kCalibrateRotation) ks(0, 0) = ks(1, 1) = param.focal;
    const Vec3 angles = AnglesFromVanishingPoints(run.points, ks, true);
    start = {ks(0, 0), ks(0, 2), ks(1, 2), angles[0], angles[1], angles[2]};
  } else {
    start = *run.start;
    if (run.mode == kCalibrateFocal) start[1] = param.center_x, start[2] = param.center_y;
    ks = CameraMatrix(start[0], start[1], start[2]);
  }
  // The signs are settled once from the starting principal point, so the cost does not jump when
  // the search moves the centre past a vanishing point.
  const CalibrationCost cost(run, param, SignMatrix(run.points, ks(0, 2), ks(1, 2)));
  std::vector<double> x = cost.Free(start);
  start = cost.Complete(x);

  if (run.screening) {
    const double largest = std::max({std::abs(start[3]), std::abs(start[4]), std::abs(start[5])});
    const bool tooSteep = largest > kLargestStartAngle || std::isnan(largest);
    return {tooSteep ? std::numeric_limits<double>::infinity() : cost(x), start};
  }
  double value = 0;
  // `x` carries the start in and the best point out.
  MinimizeNelderMead(std::span<double>(x), value, cost, kTolerance, kTolerance, kMostIterations);
  return {value, cost.Complete(x)};
}

}  // namespace trla
