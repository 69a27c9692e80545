/*
 * Tests small matrices, root finders and least squares, mostly through identities that hold for
 * any input, such as an inverse times its matrix giving the identity. Hand-worked inputs cover
 * rounding, rotation order and roots, and the refusals are checked by error code. Random entries
 * come from one generator shared by the tests, so what a test draws depends on the draws made
 * before it in the same process.
 */
#include "foundation/math/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "foundation/math/least_squares.h"
#include "foundation/math/roots.h"
#include "support/raises.h"

namespace {

double RandomEntry() {
  static std::mt19937 random(1);
  return std::uniform_real_distribution(-1.0, 1.0)(random);
}

dng_matrix RandomMatrix(uint32_t rows, uint32_t cols) {
  dng_matrix m(rows, cols);
  for (uint32_t row = 0; row < rows; ++row) std::generate_n(m[row], cols, RandomEntry);
  return m;
}

TEST(Matrix, InverseUndoesTheMatrix) {
  // The shapes with more rows than columns have only a left inverse. The product must therefore be
  // taken as inverse times matrix: for 3 x 2 that gives a 2 x 2 identity, while the other order
  // has rank 2 at most and cannot be the 3 x 3 one.
  for (const auto& [rows, cols] : {std::pair(2, 2), {3, 3}, {4, 4}, {3, 2}, {4, 3}}) {
    const dng_matrix m = RandomMatrix(rows, cols);
    EXPECT_TRUE((Invert(m) * m).AlmostIdentity(1e-9)) << rows << " x " << cols;
    EXPECT_TRUE((Invert(m, RandomMatrix(cols, rows)) * m).AlmostIdentity(1e-9)) << rows << " x " << cols;
  }
  // The zero in the first pivot position means that elimination has to exchange rows. The matrix
  // is its own inverse.
  const dng_matrix exchange(2, 2, {0, 1, 1, 0});
  EXPECT_EQ(Invert(exchange), exchange);
}

TEST(Matrix, RefusesWhatItCannotCompute) {
  // A diagonal of 1, 1 and 1e-11 has an inverse on paper, but counts as singular here.
  EXPECT_RAISES(kErrorMatrixMath, Invert(dng_matrix_3by3(1, 1, 1e-11)));
  EXPECT_RAISES(kErrorMatrixMath, Invert(dng_matrix_3by3(1, NAN, 1)));
  // The second row is twice the first: 1 * 4 - 2 * 2 = 0.
  EXPECT_RAISES(kErrorMatrixMath, Invert(dng_matrix(2, 2, {1, 2, 2, 4})));
  EXPECT_RAISES(kErrorMatrixMath, dng_matrix(2, 3) * dng_matrix(2, 3));
  EXPECT_RAISES(kErrorMatrixMath, dng_vector_3(dng_vector(4)));
  EXPECT_RAISES(kErrorProgram, dng_matrix(5, 1));
  // A matrix without entries is not near the identity even at a tolerance of 1, and neither is one
  // that is not square, whatever its left part holds.
  EXPECT_FALSE(IsMatrixNearIdentity(dng_matrix(), 1) || dng_matrix(2, 3, {1, 0, 0, 0, 1, 0}).IsIdentity());
}

TEST(Matrix, RoundingKeepsRowSums) {
  dng_matrix row(1, 3, {0.3334, 0.3333, 0.3333});
  // In thousandths the row is 333.4, 333.3, 333.3. Rounding each entry alone gives 999, so one
  // entry has to take the missing unit; carrying the remainder along gives it to the second, as
  // 333.3 + 0.4 rounds to 334.
  row.Round(1000);
  EXPECT_TRUE(row.AlmostEqual(dng_matrix(1, 3, {0.333, 0.334, 0.333}), 1e-12));
}

TEST(Matrix, RotationsAreRightHandedAndApplyZFirst) {
  constexpr double kQuarter = std::numbers::pi / 2;
  // Follow the x axis: the turn about z takes it to y, the turn about y leaves it there, and the
  // turn about x takes it to z. That is the first column, 0, 0, 1.
  const dng_matrix turned = MakeRotationXYZ(kQuarter, kQuarter, kQuarter);
  EXPECT_TRUE(turned.AlmostEqual(dng_matrix_3by3(0, 0, 1, 0, -1, 0, 1, 0, 0), 1e-12));
}

TEST(Roots, FindsTheRealRoots) {
  // clang-format off
  const std::pair<dng_vector, dng_vector> cases[] = {
      {SolveQuadratic(1, -3, 2), dng_vector::Of({2, 1})},
      {SolveQuadratic(1, 0, 0), dng_vector::Of({0, 0})},
      {SolveQuadratic(0, 2, -1), dng_vector::Of({0.5})},
      {SolveQuadratic(1, 0, 1), {}},
      {SolveCubic(2, -12, 22, -12), dng_vector::Of({1, 3, 2})},
      {SolveCubic(1, 0, 1, -10), dng_vector::Of({2})},
      {SolveCubic(0, 1, -2, 1), dng_vector::Of({1})},
  };
  // clang-format on
  for (const auto& [found, expected] : cases) {
    // The counts must agree before the loop indexes both lists. Roots are compared in the order
    // returned, so that order is part of what is tested.
    ASSERT_EQ(found.Count(), expected.Count());
    for (uint32_t i = 0; i < found.Count(); ++i) EXPECT_NEAR(found[i], expected[i], 1e-12);
  }
}

TEST(LeastSquares, RecoversAPolynomial) {
  const double coefficients[] = {2, -1, 0.5, 3, -4, 0.25};
  dng_matrix_nr design(200, 6);
  dng_vector_nr values(200);
  for (uint32_t row = 1; row <= 200; ++row) {
    for (uint32_t col = 1; col <= 6; ++col) {
      // These matrices and vectors count from 1, hence col - 1 for the power and for the plain
      // array of coefficients.
      design(row, col) = std::pow(row / 200.0, col - 1);
      values[row] += design(row, col) * coefficients[col - 1];
    }
  }
  const dng_vector_nr fit = SolveLeastSquaresNR(design, values);
  for (uint32_t i = 1; i <= 6; ++i) EXPECT_NEAR(fit[i], coefficients[i - 1], 1e-9);

  EXPECT_RAISES(kErrorMatrixMath, SolveLeastSquaresNR(design, dng_vector_nr(3)));
  design(1, 1) = NAN;
  EXPECT_RAISES(kErrorMatrixMath, design.SVD());
}

TEST(LeastSquares, PseudoInverseCopesWithAnyShapeAndRank) {
  for (const auto& [rows, cols] : {std::pair(3U, 3U), {9, 4}, {4, 9}, {2, 2}, {30, 30}}) {
    dng_matrix_nr a(rows, cols);
    for (uint32_t row = 1; row <= rows; ++row) {
      // Row 2 repeats row 1, which is already filled by then, so the rank is below the number of
      // rows and a square matrix has no ordinary inverse.
      for (uint32_t col = 1; col <= cols; ++col) a(row, col) = row == 2 ? a(1, col) : RandomEntry();
    }
    // Two of the conditions that define a pseudo-inverse are checked: a times its pseudo-inverse
    // times a gives a back, and a times its pseudo-inverse is symmetric.
    const dng_matrix_nr projection = MatrixMultiplyNR(a, PseudoInverseNR(a));
    const dng_matrix_nr again = MatrixMultiplyNR(projection, a);
    for (uint32_t row = 1; row <= rows; ++row) {
      for (uint32_t col = 1; col <= cols; ++col) ASSERT_NEAR(again(row, col), a(row, col), 1e-10);
      for (uint32_t col = 1; col <= rows; ++col) ASSERT_NEAR(projection(row, col), projection(col, row), 1e-10);
    }
  }
}

}  // namespace
