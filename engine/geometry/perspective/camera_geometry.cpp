/*
 * Converts between vanishing points and a pinhole camera with focal length, principal point and
 * three angles in degrees. Points are homogeneous: a third component of 0 means a point at
 * infinity, and an all-zero vector means an empty slot. A triple holds the x, y and z axes in that
 * order. InitialCamera estimates the camera matrix from a triple, AnglesFromVanishingPoints reads
 * the angles under that matrix, and CompleteVanishingPoints uses both to fill empty slots. The
 * sign convention of SignMatrix is shared by the last two, so a change to it affects both.
 */
#include "geometry/perspective/camera_geometry.h"

#include <algorithm>
#include <cmath>

namespace trla {
namespace {

struct Point2 {
  double x;
  double y;
};

Point2 ImageOf(const Vec3& v) { return {v[0] / v[2], v[1] / v[2]}; }
bool IsFinitePoint(const Vec3& v) { return v[2] != 0; }

// Perpendicular directions satisfy (a - c)·(b - c) + f² = 0. Offsets of 1000 and -640 along x give
// a product of -640000 and so f = 800. The absolute value keeps the root real when the product is
// positive.
double FocalFrom(Point2 a, Point2 b, Point2 c) {
  return std::sqrt(std::abs((a.x - c.x) * (b.x - c.x) + (a.y - c.y) * (b.y - c.y)));
}

/// Where the altitudes through p2 and p1 meet; none when they are parallel or the points are not finite.
bool Orthocentre(Point2 p0, Point2 p1, Point2 p2, Point2& out) {
  const Vec3 throughP2{p1.x - p0.x, p1.y - p0.y, -((p1.x - p0.x) * p2.x + (p1.y - p0.y) * p2.y)};
  const Vec3 throughP1{p2.x - p0.x, p2.y - p0.y, -((p2.x - p0.x) * p1.x + (p2.y - p0.y) * p1.y)};
  // The cross product of two homogeneous lines is their common point. For (0, 0), (4, 0) and (1,
  // 3) the lines are (4, 0, -4) and (1, 3, -4), and they meet in (12, 12, 12), that is (1, 1).
  const Vec3 meet = Cross(throughP2, throughP1);
  const double scale = std::max(std::hypot(meet[0], meet[1]), 1.0);
  // Points on one line, or two that coincide, make the altitudes parallel and the third component
  // vanish. The negated comparison rejects NaN too.
  if (!(std::abs(meet[2]) > 1e-12 * scale)) return false;
  out = {meet[0] / meet[2], meet[1] / meet[2]};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

}  // namespace

double Determinant(const Mat3& a) {
  return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
         a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// A matrix whose determinant is smaller than kTinySquare in size, or NaN, comes back unchanged,
// with no signal to the caller.
Mat3 Invert3x3(const Mat3& a) {
  const double det = Determinant(a);
  if (!(std::abs(det) >= kTinySquare)) return a;
  Mat3 inv;
  inv(0, 0) = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / det;
  inv(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / det;
  inv(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / det;
  inv(1, 0) = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / det;
  inv(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det;
  inv(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det;
  inv(2, 0) = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / det;
  inv(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det;
  inv(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det;
  return inv;
}

Mat3 CameraMatrix(double f, double cx, double cy) {
  Mat3 k = Mat3::Diagonal(f, f, 1);
  k(0, 2) = cx, k(1, 2) = cy;
  return k;
}

Mat3 RotationFromAngles(double alpha, double beta, double gamma) {
  const double a = alpha * kRadiansPerDegree, b = beta * kRadiansPerDegree, g = gamma * kRadiansPerDegree;
  const Mat3 rx = Mat3::Rows({1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)});
  const Mat3 ry = Mat3::Rows({std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)});
  const Mat3 rz = Mat3::Rows({std::cos(g), -std::sin(g), 0}, {std::sin(g), std::cos(g), 0}, {0, 0, 1});
  // The rotation about z acts first. The third column is (sin b, -sin a cos b, cos a cos b) and
  // the second starts with -cos b sin g, which is what AnglesFromVanishingPoints solves for.
  return rx * ry * rz;
}

// Flips the x axis when its point lies left of the centre, and the y axis when its point has the
// smaller y. With cx = 500, a point at x = -200 gives -1; a point at infinity or an empty slot
// gives 1.
Mat3 SignMatrix(const Triple& triple, double cx, double cy) {
  const Vec3& v0 = triple[0];
  const Vec3& v1 = triple[1];
  const double s0 = v0[2] != 0 && cx > v0[0] / v0[2] ? -1 : 1;
  const double s1 = v1[2] != 0 && cy > v1[1] / v1[2] ? -1 : 1;
  return Mat3::Diagonal(s0, s1, 1);
}

Vec3 BackProject(const Mat3& p, const Vec3& v) { return Unit(Invert3x3(p) * v); }

// Brings the angle into 0 to 90 degrees: components 0.5 and -0.5 give 60 and 120, and both return
// 60.
double FoldedAxisAngle(double component) {
  const double a = SafeAcos(component) * kDegreesPerRadian;
  return a <= 90 ? a : 180 - a;
}

Mat3 InitialCamera(int32_t height, int32_t width, const Triple& triple) {
  const Point2 centre{width / 2.0, height / 2.0};
  const double fallback = std::max(width, height);
  const bool f0 = IsFinitePoint(triple[0]), f1 = IsFinitePoint(triple[1]), f2 = IsFinitePoint(triple[2]);
  const int32_t finite = int32_t(f0) + int32_t(f1) + int32_t(f2);
  // One finite point does not determine a focal length, so the longer side and the frame's centre
  // stand in.
  if (finite < 2) return CameraMatrix(fallback, centre.x, centre.y);
  if (finite == 2) {
    const Vec3& a = f0 ? triple[0] : triple[1];
    const Vec3& b = f0 && f1 ? triple[1] : triple[2];
    return CameraMatrix(FocalFrom(ImageOf(a), ImageOf(b), centre), centre.x, centre.y);
  }
  const Point2 p0 = ImageOf(triple[0]), p1 = ImageOf(triple[1]), p2 = ImageOf(triple[2]);
  // For three perpendicular directions the principal point is the orthocentre of their vanishing
  // points, and with it any pair gives the same focal length.
  Point2 principal = centre;
  // A level horizon puts two points on one row, where the altitudes' slopes are infinite.
  if (!Orthocentre(p0, p1, p2, principal)) principal = centre;
  return CameraMatrix(FocalFrom(p0, p1, principal), principal.x, principal.y);
}

Vec3 AnglesFromVanishingPoints(const Triple& triple, const Mat3& k, bool signRule) {
  std::array<bool, 3> present{};
  int32_t count = 0;
  for (size_t slot = 0; slot < 3; ++slot) count += int32_t(present[slot] = SquaredNorm(triple[slot]) != 0);
  const Mat3 s = signRule ? SignMatrix(triple, k(0, 2), k(1, 2)) : Mat3::Identity();
  const Mat3 inverse = Invert3x3(k);
  std::array<Vec3, 3> d{};
  for (size_t slot = 0; slot < 3; ++slot) {
    if (!present[slot]) continue;
    const Vec3 u = Unit(inverse * triple[slot]);
    const double sign = slot < 2 ? s(slot, slot) : 1;
    d[slot] = {sign * u[0], sign * u[1], sign * u[2]};
  }

  double alpha = 0, beta = 0, gamma = 0;
  const auto cosDegrees = [](double radians) { return std::cos(radians * kDegreesPerRadian * kRadiansPerDegree); };
  // One direction fixes two angles; the third stays 0.
  if (count == 1) {
    if (present[0]) {
      gamma = SafeAsin(d[0][1]);
      beta = -SafeAsin(d[0][2] / cosDegrees(gamma));
    } else if (present[1]) {
      gamma = -SafeAsin(d[1][0]);
      alpha = SafeAsin(d[1][2] / cosDegrees(gamma));
    } else {
      beta = SafeAsin(d[2][0]);
      alpha = -SafeAsin(d[2][1] / cosDegrees(beta));
    }
  } else {
    // The angles need just the y and z directions. A missing one is the cross product of the other
    // two in cyclic order, which keeps the axes right-handed. With no points at all the directions
    // are zero and so are the angles.
    Vec3 c1 = d[1], c2 = d[2];
    if (count == 2) {
      if (!present[2]) c2 = Cross(d[0], d[1]);
      if (!present[1]) c1 = Cross(d[2], d[0]);
    }
    beta = SafeAsin(c2[0]);
    alpha = -SafeAsin(c2[1] / cosDegrees(beta));
    gamma = -SafeAsin(c1[0] / cosDegrees(beta));
  }
  return {alpha * kDegreesPerRadian, beta * kDegreesPerRadian, gamma * kDegreesPerRadian};
}

Triple CompleteVanishingPoints(const Triple& triple, const Mat3& k, const Mat3& r) {
  std::array<bool, 3> present{};
  for (size_t slot = 0; slot < 3; ++slot) present[slot] = SquaredNorm(triple[slot]) != 0;
  if (present[0] && present[1] && present[2]) return triple;
  const Mat3 p = k * r * SignMatrix(triple, k(0, 2), k(1, 2));
  // The unit axes serve as helpers when fewer than two points are present.
  std::array<Vec3, 3> d{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  for (size_t slot = 0; slot < 3; ++slot) {
    if (present[slot]) d[slot] = BackProject(p, triple[slot]);
  }
  for (size_t slot = 0; slot < 3; ++slot) {
    // Later slots use the results of earlier ones. With only x present, y becomes z × x from the
    // helper z, and then z is recomputed as x × y, perpendicular to both.
    if (!present[slot]) d[slot] = Cross(d[(slot + 1) % 3], d[(slot + 2) % 3]);
  }
  Triple out;
  // Points that were present come back with a different scale, so callers must divide by the third
  // component themselves.
  for (size_t slot = 0; slot < 3; ++slot) out[slot] = p * d[slot];
  return out;
}

}  // namespace trla
