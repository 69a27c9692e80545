#pragma once

#include <array>

#include "geometry/perspective/solver_math.h"

namespace trla {

class TrulineData;

/// Focal lengths along x and y in pixels, then alpha, beta, gamma in degrees.
using HomoParams = std::array<double, 5>;

/// The homography that re-photographs the scene with the camera of `p`: Kn (K0 R)^-1.
Mat3 HomographyFromParams(const HomoParams& p, const Vec3& k0);

/// Finds the new camera that turns the calibrated horizontal lines horizontal and the vertical ones vertical, keeps
/// the horizon level and limits local distortion, near the calibration; writes K, R0, K0 and rot1.
bool OptimizeHomography(TrulineData& state);

}  // namespace trla
