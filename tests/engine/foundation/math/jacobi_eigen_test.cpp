/*
 * Checks an eigenvalue solver for symmetric matrices against the definition of its answer, not
 * against stored results. Each input goes through the solver, then the matrix times every returned
 * vector is compared with that vector times its value, and the vectors are compared with one
 * another for right angles and unit length. A diagonal input and one holding a NaN cover the cases
 * with nothing to do and with no answer.
 */
#include "foundation/math/jacobi_eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr size_t kSide = 6;
using Matrix = zv_square_matrix<kSide>;

Matrix RandomSymmetric(std::mt19937& random, double scale) {
  std::uniform_real_distribution<double> entry(-scale, scale);
  Matrix a{};
  for (size_t i = 0; i < kSide; ++i) {
    // One draw fills both mirrored entries, so the matrix is symmetric to the last bit.
    for (size_t j = i; j < kSide; ++j) a[i][j] = a[j][i] = entry(random);
  }
  return a;
}

TEST(JacobiEigen, GivesOrthonormalVectorsThatTheMatrixOnlyScales) {
  std::mt19937 random(11);
  // Matrices of every scale, and one of a repeated value: all ones but the diagonal, whose values are 6 and 0 (five
  // times).
  std::vector<Matrix> matrices;
  for (const double scale : {1e-6, 1.0, 1e9}) matrices.push_back(RandomSymmetric(random, scale));
  Matrix ones;
  for (auto& row : ones) row.fill(1);
  matrices.push_back(ones);

  for (const Matrix& a : matrices) {
    JacobiEigenResult<kSide> eigen;
    ASSERT_TRUE(JacobiEigen(a, eigen));
    // The largest entry sets the tolerance: about 1e-3 for entries near 1e9, but 1e-18 for those
    // near 1e-6.
    double norm = 0;
    for (const auto& row : a) {
      for (const double x : row) norm = std::max(norm, std::abs(x));
    }
    for (size_t k = 0; k < kSide; ++k) {
      for (size_t i = 0; i < kSide; ++i) {
        double product = 0;
        // Vector k is column k, so the row index j runs along it.
        for (size_t j = 0; j < kSide; ++j) product += a[i][j] * eigen.vectors[j][k];
        EXPECT_NEAR(product, eigen.values[k] * eigen.vectors[i][k], 1e-12 * norm) << k << ", " << i;
      }
      for (size_t l = 0; l < kSide; ++l) {
        double dot = 0;
        for (size_t i = 0; i < kSide; ++i) dot += eigen.vectors[i][k] * eigen.vectors[i][l];
        EXPECT_NEAR(dot, k == l ? 1 : 0, 1e-12) << k << ", " << l;
      }
    }
  }
  JacobiEigenResult<kSide> eigen;
  ASSERT_TRUE(JacobiEigen(ones, eigen));
  EXPECT_NEAR(eigen.values[LargestMagnitudeIndex(eigen.values)], 6, 1e-12);
}

TEST(JacobiEigen, ADiagonalMatrixIsItsOwnAnswerAndANaNIsNone) {
  Matrix diagonal{};
  for (size_t i = 0; i < kSide; ++i) diagonal[i][i] = 3.0 - static_cast<double>(i);
  JacobiEigenResult<kSide> eigen;
  ASSERT_TRUE(JacobiEigen(diagonal, eigen));
  // Without a rotation nothing is rounded, which is why the values and vectors below can be
  // compared exactly.
  EXPECT_EQ(eigen.rotations, 0u);
  for (size_t i = 0; i < kSide; ++i) {
    EXPECT_EQ(eigen.values[i], diagonal[i][i]);
    for (size_t j = 0; j < kSide; ++j) EXPECT_EQ(eigen.vectors[i][j], i == j ? 1 : 0);
  }
  // Of values equal in size, the first.
  EXPECT_EQ(LargestMagnitudeIndex(eigen.values), 0u);
  EXPECT_EQ(LargestMagnitudeIndex(std::array<double, 3>{1, -4, 4}), 1u);

  Matrix broken = diagonal;
  broken[1][4] = broken[4][1] = NAN;
  EXPECT_FALSE(JacobiEigen(broken, eigen));
}

}  // namespace
