#pragma once

// The solver's small geometry: homogeneous triples and 3 x 3 matrices of doubles, stored column by column.

#include <array>
#include <cmath>
#include <cstddef>

namespace trla {

/// A point (x, y, 1), a point at infinity (x, y, 0) or no point (0, 0, 0); also a line (a, b, c).
using Vec3 = std::array<double, 3>;

/// Squared norms at or below this count as zero, and so do determinants of smaller magnitude.
inline constexpr double kTinySquare = 1e-12;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

struct Mat3 {
  std::array<double, 9> m{};  ///< Column by column.

  static Mat3 Identity() { return Diagonal(1, 1, 1); }
  static Mat3 Diagonal(double a, double b, double c) {
    Mat3 d;
    d(0, 0) = a, d(1, 1) = b, d(2, 2) = c;
    return d;
  }
  static Mat3 Rows(const Vec3& r0, const Vec3& r1, const Vec3& r2) {
    Mat3 d;
    for (size_t c = 0; c < 3; ++c) d(0, c) = r0[c], d(1, c) = r1[c], d(2, c) = r2[c];
    return d;
  }
  double& operator()(size_t row, size_t col) { return m[col * 3 + row]; }
  double operator()(size_t row, size_t col) const { return m[col * 3 + row]; }
  Vec3 Row(size_t r) const { return {(*this)(r, 0), (*this)(r, 1), (*this)(r, 2)}; }
  Vec3 Column(size_t c) const { return {(*this)(0, c), (*this)(1, c), (*this)(2, c)}; }
  void SetRow(size_t r, const Vec3& v) {
    for (size_t c = 0; c < 3; ++c) (*this)(r, c) = v[c];
  }
  bool operator==(const Mat3&) const = default;
};

inline Mat3 operator*(const Mat3& a, const Mat3& b) {
  Mat3 p;
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 3; ++c) p(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
  }
  return p;
}
inline Vec3 operator*(const Mat3& a, const Vec3& v) {
  return {a(0, 0) * v[0] + a(0, 1) * v[1] + a(0, 2) * v[2], a(1, 0) * v[0] + a(1, 1) * v[1] + a(1, 2) * v[2],
          a(2, 0) * v[0] + a(2, 1) * v[1] + a(2, 2) * v[2]};
}

inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double SquaredNorm(const Vec3& v) { return Dot(v, v); }
inline bool IsNull(const Vec3& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
/// v / |v|, or the zero vector when |v|^2 is at most `kTinySquare`.
inline Vec3 Unit(const Vec3& v) {
  const double s = SquaredNorm(v);
  if (!(s > kTinySquare)) return {0, 0, 0};
  const double n = std::sqrt(s);
  return {v[0] / n, v[1] / n, v[2] / n};
}

double Determinant(const Mat3& a);
/// By cofactors when |det| is at least `kTinySquare`; otherwise the matrix itself, which callers never rely on.
Mat3 Invert3x3(const Mat3& a);

/// Clamped, so that rounding past 1 does not make an angle that is not a number; NaN stays NaN.
inline double ClampUnit(double x) { return x < -1 ? -1 : (x > 1 ? 1 : x); }
inline double SafeAsin(double x) { return std::asin(ClampUnit(x)); }
inline double SafeAcos(double x) { return std::acos(ClampUnit(x)); }

}  // namespace trla
