#pragma once

// Everything the perspective solver works on: the working image, the results of each stage, the inputs that the
// analysis sets, and the four blocks of parameters.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "geometry/perspective/solver_array.h"
#include "geometry/perspective/solver_images.h"
#include "geometry/perspective/solver_math.h"

namespace trla {

/// The residual cap and inlier distance, in pixels of the working image: a segment is an inlier of a vanishing point
/// when its residual is below it.
inline const double kInlierDistance = std::sqrt(3.0);

/// Which values a calibration run may change.
enum CalibrationMode : int32_t {
  kCalibrateAll = 0,
  kCalibrateFocal = 1,     ///< The principal point is given.
  kCalibrateRotation = 2,  ///< The principal point and the focal length are given.
};

struct LSDParam {
  double minLengthRatio = 0;  ///< Of the working image's long side; 0 prunes nothing.
  int64_t border = 0;
};

struct VPSParam {
  int32_t sampleCount = 2000;
  int32_t maxChosen = 9;
  int32_t minInliers = 3;
  double identityThreshold = 1.0;  ///< The overlap of inlier sets at which two samples are the same point.
  double unused = 0.95;
};

struct CalibParam {
  double line_weight = 0.01;
  double extra_line_weight = 0.02;
  double focal_weight = 0.25;
  double center_weight = 0;  ///< (4 / D)^2.
  double tilt_weight = 1.0 / 3600;
  double pan_weight = 1.0 / 8100;
  double roll_weight = 1.0 / 900;
  double angle_weight = 0.4 * 0.4;
  double focal = 0;
  double center_x = 0;
  double center_y = 0;
  double center_known = 0;
  double keep_ratio = 2.0;
};

struct HomoParam {
  double l_vx = 0;
  double l_vy = 0;
  double sigma_x = 15.0;
  double sigma_y = 15.0;
  double w_h = 1.0;
  double barrier_angle = 82.5;
  double w_c = 400.0;
  double w_f = 0;  ///< (1 / D)^2.
  double w_a = 0;  ///< (2 / D)^2.
  double l_rdiff_x = 5e-05;
  double l_rdiff_y = 5e-05;
  double w_s = 0.2;
  double mu = 0;
  double barrier_factor = 2.0;
};

/// Held for the length of one stage; nothing reads it.
class TrulineTimerObject {
 public:
  virtual ~TrulineTimerObject() = default;
};

class TrulineData {
 public:
  TrulineData() = default;
  TrulineData(const TrulineData&) = default;
  TrulineData& operator=(const TrulineData&) = default;
  virtual ~TrulineData() = default;

  virtual std::unique_ptr<TrulineData> Clone() const = 0;
  virtual std::shared_ptr<TrulineTimerObject> MakeTimer(std::string_view stage) = 0;
  /// A pseudo-random index in [0, n), for sampling pairs of segments.
  virtual uint64_t RandomIndex(uint64_t n) = 0;

  GrayImage image;
  double scale = 1;
  int32_t verbosity = 0;
  /// How many threads the stages may share their loops among; no result depends on it.
  uint32_t threads = 1;
  int32_t height = 0;  ///< Of the working image after the first resize.
  int32_t width = 0;

  std::vector<Vec3> seg_p1;
  std::vector<Vec3> seg_p2;
  std::vector<double> seg_weights;
  std::vector<Vec3> circle_P;
  std::vector<Vec3> area_points;  ///< Nothing fills these two.
  std::vector<double> area_weights;
  std::vector<Vec3> corner_points;

  std::vector<Vec3> V;
  array<double> V_res;
  std::vector<int32_t> Vc;
  std::vector<std::array<int32_t, 3>> Mcell;
  std::vector<int32_t> A_idx;
  std::array<int32_t, 3> M_idx{};
  Mat3 M;  ///< Row k is the vanishing point of axis k.
  std::array<bool, 3> exist_M{};
  /// Infinite and false until a calibration has run.
  double calib_cost = std::numeric_limits<double>::infinity();
  array<uint8_t> M_inliers;
  array<uint8_t> A_inliers;
  Vec3 k0{};                            ///< f, cx, cy in pixels.
  Vec3 rot0{};                          ///< Degrees about x, y and the viewing axis.
  std::array<double, 4> eval_ratios{};  ///< Line ratio, unused, base cost, best cost.
  bool calib_ok = false;
  Vec3 rot1{};
  Mat3 K = Mat3::Identity();
  Mat3 R0 = Mat3::Identity();
  Mat3 K0 = Mat3::Identity();

  uint64_t max_size = 1024;
  int64_t lsd_border = 0;
  double focal = 35.0;  ///< Pixels of the working image.
  double center_x = 0;
  double center_y = 0;
  double center_known = 0;
  int32_t calib_mode = kCalibrateAll;
  std::array<double, 4> homography_settings{5e-05, 5e-05, 400.0, 0.2};

  std::shared_ptr<LSDParam> lsd_param;
  std::shared_ptr<VPSParam> vps_param;
  std::shared_ptr<CalibParam> calib_param;
  std::shared_ptr<HomoParam> homo_param;
};

/// Makes the four blocks for a working image whose larger side is `longSide`, and gives the image's centre as the
/// principal point when none is given.
void MakeSolverParams(TrulineData& state, double longSide);

}  // namespace trla
