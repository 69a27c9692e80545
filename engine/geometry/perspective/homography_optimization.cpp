/*
 * Searches for two focal lengths and three angles whose homography straightens the calibrated
 * picture. The segments and first calibration are turned into weights once, and an energy then
 * scores any five parameters by mapping segments, vanishing points and sample points through their
 * homography. A coarse grid supplies the start, since the simplex search that follows only
 * improves locally. The calibration, the vanishing points and their inliers must already be in the
 * state, because weights, grid and energy all read them.
 */
#include "geometry/perspective/homography_optimization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "foundation/math/nelder_mead.h"
#include "foundation/platform/log.h"
#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/solver_state.h"

namespace trla {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTolX = 1e-4;
constexpr double kTolF = 1e-5;
constexpr int32_t kMostIterations = 10000;
/// A level camera has no tilt to divide the priors' weights by; below this it counts as tilted this much.
constexpr double kLeastTilt = 1e-3;

struct Point2 {
  double x;
  double y;
};

Point2 Dehom(const Vec3& q) { return {q[0] / q[2], q[1] / q[2]}; }
Point2 Unit2(double a, double b) {
  // The negated test also catches NaN, so a segment that shrinks to a point yields a zero
  // direction and adds nothing to the energy.
  const double s = a * a + b * b;
  if (!(s > kTinySquare)) return {0, 0};
  const double n = std::sqrt(s);
  return {a / n, b / n};
}

struct HomoEnergy {
  HomoParam weights;
  int32_t width = 0;
  int32_t height = 0;
  // Not owned: the state must outlive the energy, which reads segments, points and calibration
  // through it at every evaluation.
  const TrulineData* state = nullptr;
  std::vector<std::array<double, 3>> lineWeights;  ///< Per segment, for the three slots.
  std::vector<bool> used;
  std::array<bool, 3> exist{};
};

// Scales the caller's weights in place as well as copying them into the result, so `w` must come
// in unscaled: passing it again would compound the factors. Without inliers every line weight
// stays 0.
HomoEnergy BuildHomoEnergy(const TrulineData& state, HomoParam& w) {
  HomoEnergy energy;
  energy.width = state.width;
  energy.height = state.height;
  energy.state = &state;
  const double d = std::max({state.width, state.height, 1});
  const size_t n = state.seg_p1.size();
  energy.lineWeights.assign(n, {0, 0, 0});
  energy.used.assign(n, false);
  std::array<double, 3> sums{};
  for (size_t i = 0; i < n; ++i) {
    const double g = std::hypot(state.seg_p2[i][0] - state.seg_p1[i][0], state.seg_p2[i][1] - state.seg_p1[i][1]) / d;
    for (size_t j = 0; j < 3; ++j) {
      if (state.M_inliers.size() == 0 || !state.M_inliers(i, j)) continue;
      // The root is stored because the energy squares weight times direction, so a segment counts
      // in proportion to its length: 200 pixels at a larger side of 1000 gives g = 0.2, stored as
      // 0.447.
      energy.lineWeights[i][j] = std::sqrt(g);
      sums[j] += g;
      energy.used[i] = true;
    }
  }
  if (state.verbosity > 0) LogPrintf("sum_w_lines = %.4f, %.4f, %.4f\n", sums[0], sums[1], sums[2]);

  const double alpha0 = state.rot0[0], beta0 = state.rot0[1];
  // Trust in straightening fades with the calibrated angle: 1 at 0 degrees, about 0.61 when the
  // angle equals sigma.
  w.l_vx = std::exp(-0.5 * (beta0 / w.sigma_x) * (beta0 / w.sigma_x));
  w.l_vy = std::exp(-0.5 * (alpha0 / w.sigma_y) * (alpha0 / w.sigma_y));
  if (state.verbosity > 0) LogPrintf("l_vx, l_vy = %.4f, %.4f\n", w.l_vx, w.l_vy);
  const double tilt = std::max(std::abs(alpha0), kLeastTilt);
  w.l_rdiff_x = w.l_rdiff_x / ((tilt * w.l_vy) * (tilt * w.l_vy));
  w.l_rdiff_y = w.l_rdiff_y / ((tilt * w.l_vx) * (tilt * w.l_vx));
  w.l_rdiff_y = std::max(w.l_rdiff_x, w.l_rdiff_y);
  w.l_rdiff_x *= sums[1];
  w.l_rdiff_y *= sums[0];
  if (state.verbosity > 0) {
    LogPrintf("l_rdiff_x = %.4f\n", w.l_rdiff_x);
    LogPrintf("l_rdiff_y = %.4f\n", w.l_rdiff_y);
  }
  w.w_h = (sums[0] * w.l_vy + sums[1] * w.l_vx) * w.w_h;
  // Averages distortion over the image area; the factor drops to 0 when both angles are 0.
  w.w_c = w.w_c / (double(state.width) * state.height) * (1 - w.l_vy * w.l_vx);
  energy.weights = w;
  energy.exist = state.exist_M;
  return energy;
}

double EvaluateHomoEnergy(const HomoEnergy& e, const HomoParams& p) {
  const TrulineData& s = *e.state;
  const HomoParam& w = e.weights;
  const Mat3 h = HomographyFromParams(p, s.k0);
  std::array<Vec3, 3> mapped;
  for (size_t j = 0; j < 3; ++j) mapped[j] = Unit(h * s.M.Row(j));

  double lineX = 0, lineY = 0;
  for (size_t i = 0; i < s.seg_p1.size(); ++i) {
    if (!e.used[i]) continue;
    const Point2 a = Dehom(h * s.seg_p1[i]), b = Dehom(h * s.seg_p2[i]);
    const Point2 u = Unit2(b.x - a.x, b.y - a.y);
    // A vertical line should have no x component, a horizontal one no y component: 3 degrees off
    // gives 0.052, squared 0.0027.
    lineY += (u.x * e.lineWeights[i][1]) * (u.x * e.lineWeights[i][1]);
    lineX += (u.y * e.lineWeights[i][0]) * (u.y * e.lineWeights[i][0]);
  }
  double energy = w.l_vy * lineY + w.l_vx * lineX;

  double tiltOfHorizon;
  if (e.exist[0] && e.exist[2]) {
    const Vec3 &m0 = mapped[0], &m2 = mapped[2];
    // The direction of the line through both mapped points, taken from their cross product without
    // dividing by the third coordinate, so a point at infinity works too. Its y is the sine of the
    // horizon's slope.
    tiltOfHorizon = Unit2(m0[2] * m2[0] - m0[0] * m2[2], m0[2] * m2[1] - m0[1] * m2[2]).y;
  } else {
    // Without both horizontal points, the roll left relative to the calibration stands in for the
    // slope.
    tiltOfHorizon = std::sin((s.rot0[2] - p[4]) * std::numbers::pi / 180);
  }
  energy += w.w_h * tiltOfHorizon * tiltOfHorizon;

  const double cx = s.k0[1], cy = s.k0[2];
  if (e.exist[1]) {
    const Vec3 c = h * Vec3{cx, cy, 1};
    const Vec3& m1 = mapped[1];
    const double dx = Unit2(c[2] * m1[0] - c[0] * m1[2], c[2] * m1[1] - c[1] * m1[2]).x;
    energy += w.w_h * dx * dx;
  }

  double circle = 0;
  for (const Vec3& q : s.circle_P) {
    // The neighbours one pixel along x and along y map to the point's image plus a column of H.
    const Vec3 at = h * Vec3{q[0], q[1], 1};
    const Point2 a = Dehom(at);
    const Point2 ax = Dehom({at[0] + h(0, 0), at[1] + h(1, 0), at[2] + h(2, 0)});
    const Point2 ay = Dehom({at[0] + h(0, 1), at[1] + h(1, 1), at[2] + h(2, 1)});
    const Point2 gx{ax.x - a.x, ax.y - a.y}, gy{ay.x - a.x, ay.y - a.y};
    double m = (std::sqrt(gx.x * gx.x + gx.y * gx.y) + std::sqrt(gy.x * gy.x + gy.y * gy.y)) / 2;
    if (m == 0) m = 1;
    // The area scale over the mean length scale is 1 for an unchanged neighbourhood. Enlarging by
    // 1.1 gives 1.21 / 1.1 = 1.1, a penalty of 0.01, so plain scaling costs as well as shear.
    const double det = gx.x * gy.y - gy.x * gx.y;
    circle += (det / m - 1) * (det / m - 1);
  }
  energy += w.w_c * circle;

  const double f0 = s.k0[0];
  // Symmetric in ratio: with f0 = 1000, both 1250 and 800 give r = 250.
  const auto focalPrior = [&](double f) {
    const double r = f0 * (std::max(f, f0) / std::min(f, f0) - 1);
    return w.w_f * r * r;
  };
  energy += w.w_a * (p[0] - p[1]) * (p[0] - p[1]) + w.l_rdiff_x * p[2] * p[2] + w.l_rdiff_y * p[3] * p[3] +
            focalPrior(p[0]) + focalPrior(p[1]);
  return energy;
}

HomoParams InitialHomoParams(const TrulineData& s, const HomoEnergy& e) {
  const double f0 = s.k0[0], alpha0 = s.rot0[0], beta0 = s.rot0[1], gamma0 = s.rot0[2];
  const double a = e.weights.l_vy * alpha0, b = e.weights.l_vx * beta0;
  const double signA = a < 0 ? -1 : 1, signB = b < 0 ? -1 : 1;
  double lowest = kInfinity;
  HomoParams best{f0, 0.8 * f0, a - 6, b - 6, gamma0};
  for (int32_t h = 0; h <= 4; ++h) {
    const double fh = f0 * (0.8 + 0.05 * h);
    for (int32_t k = 0; k <= 12; ++k) {
      const double y = b + (k - 6);
      // Candidates may not tilt further than the calibration did: beta0 = 4 and b = 2 keep -4 to 4
      // out of -4 to 8. The step k = 6 is b itself, which the damping keeps within that limit.
      if (signB * y < -10 || std::abs(y) > std::abs(beta0)) continue;
      for (int32_t j = 0; j <= 12; ++j) {
        const double x = a + (j - 6);
        if (signA * x < -10 || std::abs(x) > std::abs(alpha0)) continue;
        const HomoParams p{f0, fh, x, y, gamma0};
        const double value = EvaluateHomoEnergy(e, p);
        if (value < lowest) lowest = value, best = p;
      }
    }
  }
  return best;
}

void Print(const char* title, const HomoParams& p) {
  LogPrintf("%s = \n", title);
  for (const double value : p) LogPrintf("  %g\n", value);
}

}  // namespace

Mat3 HomographyFromParams(const HomoParams& p, const Vec3& k0) {
  const auto& [f0, cx, cy] = k0;
  Mat3 kn = CameraMatrix(p[0], cx, cy);
  kn(1, 1) = p[1];
  const Mat3 r = RotationFromAngles(p[2], p[3], p[4]);
  const Mat3 camera = CameraMatrix(f0, cx, cy) * r;
  // A rotation has determinant 1, so the camera's is f0 squared and the fallback applies only to a
  // vanishing focal length.
  const Mat3 inverse = std::abs(Determinant(camera)) < kTinySquare ? r : Invert3x3(camera);
  return kn * inverse;
}

bool OptimizeHomography(TrulineData& state) {
  const std::shared_ptr<TrulineTimerObject> timer = state.MakeTimer("truline_img opt_H5");
  HomoParam& weights = *state.homo_param;
  const HomoEnergy energy = BuildHomoEnergy(state, weights);

  if (state.verbosity > 0) LogPrintf("Computing initial parameters.\n");
  HomoParams p = InitialHomoParams(state, energy);
  if (state.verbosity > 0) {
    Print("initial parameters", p);
    LogPrintf("Log-barrier optimization.\n");
  }
  double value = 0;
  // Refines `p` in place from the grid's best point; the state's cameras are written only
  // afterwards.
  MinimizeNelderMead(
      std::span<double>(p), value,
      [&](std::span<const double> x) { return EvaluateHomoEnergy(energy, {x[0], x[1], x[2], x[3], x[4]}); }, kTolX,
      kTolF, kMostIterations);
  if (state.verbosity > 0) Print("optimized parameters", p);

  const auto& [f0, cx, cy] = state.k0;
  state.K = CameraMatrix(p[0], cx, cy);
  state.K(1, 1) = p[1];
  state.R0 = RotationFromAngles(p[2], p[3], p[4]);
  state.K0 = CameraMatrix(f0, cx, cy);
  state.rot1 = {p[2], p[3], p[4]};
  return true;
}

}  // namespace trla
