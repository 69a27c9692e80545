#pragma once

// The eigenvalues and eigenvectors of a small symmetric matrix by the cyclic Jacobi method: each sweep rotates away
// every element above the diagonal in turn, until none is left. The analyses that rest on it take the signs of its
// vectors as they come, so the rotations follow one fixed order and rule, and the search allocates nothing.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

template <size_t N>
using zv_square_matrix = std::array<std::array<double, N>, N>;

template <size_t N>
struct JacobiEigenResult {
  std::array<double, N> values;
  zv_square_matrix<N> vectors;  ///< Column k is the vector of value k.
  uint32_t rotations = 0;
};

namespace jacobi_detail {

/// Turns the pair (a, b) by the rotation of sine s, where tau = s / (1 + cos).
inline void Rotate(double& a, double& b, double s, double tau) {
  const double g = a, h = b;
  a = g - s * (h + g * tau);
  b = h + s * (g - h * tau);
}

/// Whether adding `x` to `y` leaves |y| as it is: x is too small beside y to count.
inline bool IsNegligibleBeside(double x, double y) { return std::abs(y) + x == std::abs(y); }

}  // namespace jacobi_detail

/// Reads only the upper triangle of `matrix`. Returns false when the sweeps do not clear it, which a matrix that holds
/// a NaN never does.
template <size_t N>
bool JacobiEigen(zv_square_matrix<N> a, JacobiEigenResult<N>& result) {
  using jacobi_detail::IsNegligibleBeside;
  using jacobi_detail::Rotate;
  constexpr int32_t kMostSweeps = 49;
  // In the first sweeps only the larger elements are rotated; from the fifth on, one that is negligible beside both
  // of its diagonal elements is set to 0.
  constexpr int32_t kCoarseSweeps = 3;
  constexpr int32_t kFirstSweepToDrop = 5;
  constexpr double kNegligible = 100;

  zv_square_matrix<N>& v = result.vectors;
  std::array<double, N>& d = result.values;
  std::array<double, N> start{}, corrections{};
  for (size_t i = 0; i < N; ++i) {
    v[i].fill(0);
    v[i][i] = 1;
    d[i] = start[i] = a[i][i];
  }
  result.rotations = 0;

  for (int32_t sweep = 1;; ++sweep) {
    double off = 0;
    for (size_t i = 0; i < N; ++i) {
      for (size_t j = i + 1; j < N; ++j) off += std::abs(a[i][j]);
    }
    if (off == 0) return true;
    if (sweep > kMostSweeps) return false;

    const double threshold = sweep <= kCoarseSweeps ? 0.2 * off / (N * N) : 0;
    for (size_t p = 0; p < N; ++p) {
      for (size_t q = p + 1; q < N; ++q) {
        const double g = kNegligible * std::abs(a[p][q]);
        if (sweep >= kFirstSweepToDrop && IsNegligibleBeside(g, d[p]) && IsNegligibleBeside(g, d[q])) {
          a[p][q] = 0;
          continue;
        }
        if (!(std::abs(a[p][q]) > threshold)) continue;

        const double h = d[q] - d[p];
        double t;
        if (IsNegligibleBeside(g, h)) {
          t = a[p][q] / h;
        } else {
          const double theta = h / (2 * a[p][q]);
          t = 1 / (std::abs(theta) + std::sqrt(theta * theta + 1));
          if (theta < 0) t = -t;
        }
        const double c = 1 / std::sqrt(t * t + 1), s = t * c, tau = s / (1 + c), shift = t * a[p][q];
        corrections[p] -= shift;
        corrections[q] += shift;
        d[p] -= shift;
        d[q] += shift;
        a[p][q] = 0;
        for (size_t j = 0; j < p; ++j) Rotate(a[j][p], a[j][q], s, tau);
        for (size_t j = p + 1; j < q; ++j) Rotate(a[p][j], a[j][q], s, tau);
        for (size_t j = q + 1; j < N; ++j) Rotate(a[p][j], a[q][j], s, tau);
        for (size_t j = 0; j < N; ++j) Rotate(v[j][p], v[j][q], s, tau);
        ++result.rotations;
      }
    }
    // The corrections of a sweep are summed apart and added to the diagonal once, which keeps their rounding small.
    for (size_t i = 0; i < N; ++i) {
      start[i] += corrections[i];
      d[i] = start[i];
      corrections[i] = 0;
    }
  }
}

/// The index of the largest absolute value, the first of several equal ones.
template <size_t N>
size_t LargestMagnitudeIndex(const std::array<double, N>& values) {
  size_t largest = 0;
  for (size_t i = 1; i < N; ++i) {
    if (std::abs(values[i]) > std::abs(values[largest])) largest = i;
  }
  return largest;
}
