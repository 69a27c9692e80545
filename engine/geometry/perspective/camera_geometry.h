#pragma once

// The camera model of the perspective solver. A triple holds one vanishing point per axis, as homogeneous image
// points in pixels: x (slot 0) and z (slot 2) are horizontal directions of the scene, y (slot 1) the vertical one;
// (0, 0, 0) marks an empty slot. Column k of a rotation is the direction of axis k in camera coordinates.

#include <array>

#include "geometry/perspective/solver_math.h"

namespace trla {

using Triple = std::array<Vec3, 3>;

/// [[f, 0, cx], [0, f, cy], [0, 0, 1]].
Mat3 CameraMatrix(double f, double cx, double cy);
/// Rx(alpha) Ry(beta) Rz(gamma), in degrees.
Mat3 RotationFromAngles(double alpha, double beta, double gamma);
inline Mat3 RotationFromAngles(const Vec3& angles) { return RotationFromAngles(angles[0], angles[1], angles[2]); }

/// diag(s0, s1, 1): an axis flips when its finite point lies left of (x) or above (y) the principal point.
Mat3 SignMatrix(const Triple& triple, double cx, double cy);
/// The unit direction of P^-1 v, or the zero vector.
Vec3 BackProject(const Mat3& p, const Vec3& v);
/// The angle in degrees, 0 to 90, between a unit vector and an axis, from the vector's component along it.
double FoldedAxisAngle(double component);

/// A first camera for the triple: from the orthocentre of three finite points, from two points about the image's
/// centre, or the larger side as focal length.
Mat3 InitialCamera(int32_t height, int32_t width, const Triple& triple);
/// The angles (alpha, beta, gamma) in degrees that point the axes at the vanishing points.
Vec3 AnglesFromVanishingPoints(const Triple& triple, const Mat3& k, bool signRule);
/// Fills every empty slot with the image of the direction perpendicular to the other two.
Triple CompleteVanishingPoints(const Triple& triple, const Mat3& k, const Mat3& r);

inline Triple TripleOf(const Mat3& rows) { return {rows.Row(0), rows.Row(1), rows.Row(2)}; }
inline Mat3 MatrixOf(const Triple& triple) { return Mat3::Rows(triple[0], triple[1], triple[2]); }

}  // namespace trla
