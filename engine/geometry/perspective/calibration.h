#pragma once

// Calibration: which of the chosen vanishing points stand for the three axes of the scene, and the camera (focal
// length, principal point, three angles) that explains them.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/solver_array.h"
#include "geometry/perspective/solver_state.h"

namespace trla {

class TrulineData;
struct CalibParam;

/// f, cx, cy, then alpha, beta, gamma in degrees.
using CameraValues = std::array<double, 6>;

struct CalibrationRun {
  int32_t mode = kCalibrateAll;
  Triple points{};
  int32_t height = 0;
  int32_t width = 0;
  std::vector<Vec3> extra;  ///< Further points that should lie on the horizon.
  std::optional<CameraValues> start;
  bool screening = false;  ///< Only the cost at the start, or +infinity when a start angle exceeds 45 degrees.
};
struct CalibrationResult {
  double value;
  CameraValues camera;  ///< Of the best point; for a screening run, of the start.
};
CalibrationResult Calibrate(const CalibrationRun& run, const CalibParam& param);

/// Each segment charged its weighted residual to the best of the three candidates.
double TripleLineCost(const array<double>& residuals, const std::vector<double>& weights, int32_t a, int32_t b,
                      int32_t c);
/// The same over the union of two lists, each charge at most the cap.
double AssignmentCost(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                      const std::vector<double>& weights, const array<double>& residuals);

/// For each candidate l in [first, last), into out[l - first]: the sum over the segments, in their order, of the
/// smaller of `floor[i]` and segment i's weighted residual to l.
void FlooredLineCosts(const array<double>& residuals, const std::vector<double>& weights, const double* floor,
                      size_t first, size_t last, double* out);

struct CandidateSet {
  const std::vector<Vec3>& V;
  const array<double>& residuals;
  const std::vector<double>& weights;
  const CalibParam& param;
  uint32_t threads = 1;  ///< That the loops over the candidates may share.
};
/// Lets each slot switch to the candidate that best combines agreement with the segments and with its axis.
std::array<int32_t, 3> ReassignTriple(const std::array<int32_t, 3>& triple, const Mat3& k, const Mat3& r,
                                      const CandidateSet& candidates);
/// Further horizontal vanishing points, in the order chosen, that explain segments the triple leaves poorly
/// explained.
std::vector<int32_t> SelectHorizontalPoints(const std::array<int32_t, 3>& triple, const Mat3& k, const Mat3& r,
                                            const CandidateSet& candidates);

/// Scores the assignments of the chosen vanishing points to the axes and keeps the best few in `Mcell`.
void EstimateInitM(TrulineData& state);
/// Refines the kept assignments and publishes the best one's camera, vanishing points and verdict.
void EstimateMKR(TrulineData& state);

}  // namespace trla
