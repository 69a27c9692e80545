/*
 * Solves linear systems in the least-squares sense through a singular value decomposition.
 * SolveLeastSquaresNR builds the pseudo-inverse and multiplies it by the right-hand side; the
 * pseudo-inverse in turn comes from SVD. There a copy of the matrix has its columns rotated in
 * pairs until they are at right angles, and the column lengths are then the singular values. The
 * noise thresholds are taken once, before the first rotation, and serve both the sweeps and the
 * final lengths.
 */
#include "foundation/math/least_squares.h"

#include <cmath>
#include <limits>
#include <numeric>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"

namespace {

constexpr int kMaxSweeps = 60;
// Absolute, not relative to the largest singular value, so the scale of the input matters.
constexpr double kSmallestInverted = 1e-6;

double ColumnProduct(const dng_matrix_nr& m, uint32_t p, uint32_t q) {
  double sum = 0;
  for (uint32_t row = 1; row <= m.Rows(); ++row) sum += m(row, p) * m(row, q);
  return sum;
}

void RotateColumns(dng_matrix_nr& m, uint32_t p, uint32_t q, double cosine, double sine) {
  for (uint32_t row = 1; row <= m.Rows(); ++row) {
    // Both entries are read before either is written, since each new one needs both old ones.
    const double first = m(row, p), second = m(row, q);
    m(row, p) = cosine * first - sine * second;
    m(row, q) = sine * first + cosine * second;
  }
}

/// What counts as rounding noise in the columns of one matrix.
struct Tolerances {
  double cosine;
  double squaredLength;
};

Tolerances TolerancesFor(const dng_matrix_nr& m) {
  double squaredNorm = 0;
  for (uint32_t col = 1; col <= m.Cols(); ++col) squaredNorm += ColumnProduct(m, col, col);
  // Squares that overflow end up here too: one entry of 1e200 is enough.
  if (!std::isfinite(squaredNorm)) ThrowDngError(kErrorMatrixMath);
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  // A column is noise when its length is at most epsilon times the norm of the whole matrix.
  return {kEpsilon * m.Rows(), Square(kEpsilon) * squaredNorm};
}

/// Turns every pair of columns of u until they are at right angles, and v with them. False when none needed it.
bool Sweep(dng_matrix_nr& u, dng_matrix_nr& v, const Tolerances& noise) {
  bool turned = false;
  for (uint32_t p = 1; p < u.Cols(); ++p) {
    for (uint32_t q = p + 1; q <= u.Cols(); ++q) {
      const double pp = ColumnProduct(u, p, p), qq = ColumnProduct(u, q, q), pq = ColumnProduct(u, p, q);
      // The direction of such a column is mere rounding, and turning it could keep the sweeps from
      // ending.
      if (pp <= noise.squaredLength || qq <= noise.squaredLength) continue;
      if (std::abs(pq) <= noise.cosine * std::sqrt(pp) * std::sqrt(qq)) continue;

      const double cotangent = (qq - pp) / (2 * pq);  // Of twice the angle.
      // The smaller root of t * t + 2 * cotangent * t = 1, so no turn exceeds 45 degrees. With pp
      // = 1, qq = 4 and pq = 2 the cotangent is 0.75 and the tangent 1 / (0.75 + 1.25) = 0.5.
      const double tangent = std::copysign(1.0, cotangent) / (std::abs(cotangent) + std::hypot(1.0, cotangent));
      const double cosine = 1 / std::hypot(1.0, tangent);
      RotateColumns(u, p, q, cosine, cosine * tangent);
      // The same turn on v keeps u equal to the input times v.
      RotateColumns(v, p, q, cosine, cosine * tangent);
      turned = true;
    }
  }
  return turned;
}

}  // namespace

dng_vector_nr::dng_vector_nr(uint32_t count) : fEntries(count) { Require(count > 0); }

double dng_vector_nr::Sum() const { return std::accumulate(fEntries.begin(), fEntries.end(), 0.0); }

dng_matrix_nr::dng_matrix_nr(uint32_t rows, uint32_t cols)
    : fRows(rows), fCols(cols), fEntries(SafeUnsignedMult(rows, cols)) {
  Require(!fEntries.empty());
}

// One-sided Jacobi: short, and accurate even for the small singular values of a badly scaled design matrix.
SingularValueDecomposition dng_matrix_nr::SVD() const {
  SingularValueDecomposition result{*this, dng_vector_nr(fCols), dng_matrix_nr(fCols, fCols)};
  auto& [u, w, v] = result;
  for (uint32_t i = 1; i <= fCols; ++i) v(i, i) = 1;

  const Tolerances noise = TolerancesFor(*this);
  // Turning one pair can disturb another already done, so sweeps repeat until one turns nothing.
  for (int sweeps = 0; Sweep(u, v, noise);) {
    if (++sweeps == kMaxSweeps) ThrowDngError(kErrorMatrixMath);
  }

  for (uint32_t col = 1; col <= fCols; ++col) {
    const double squaredLength = ColumnProduct(u, col, col);
    w[col] = squaredLength > noise.squaredLength ? std::sqrt(squaredLength) : 0;
    // A column without length becomes zero instead of being divided by zero.
    for (uint32_t row = 1; row <= fRows; ++row) u(row, col) = w[col] > 0 ? u(row, col) / w[col] : 0;
  }
  return result;
}

dng_matrix_nr MatrixMultiplyNR(const dng_matrix_nr& a, const dng_matrix_nr& b) {
  if (a.Cols() != b.Rows()) ThrowDngError(kErrorMatrixMath);
  dng_matrix_nr product(a.Rows(), b.Cols());
  for (uint32_t col = 1; col <= b.Cols(); ++col) {
    for (uint32_t k = 1; k <= a.Cols(); ++k) {
      for (uint32_t row = 1; row <= a.Rows(); ++row) product(row, col) += a(row, k) * b(k, col);
    }
  }
  return product;
}

dng_vector_nr MatrixVectorMultiplyNR(const dng_matrix_nr& m, const dng_vector_nr& v) {
  if (m.Cols() != v.Count()) ThrowDngError(kErrorMatrixMath);
  dng_vector_nr product(m.Rows());
  for (uint32_t k = 1; k <= m.Cols(); ++k) {
    for (uint32_t row = 1; row <= m.Rows(); ++row) product[row] += m(row, k) * v[k];
  }
  return product;
}

dng_matrix_nr PseudoInverseNR(const dng_matrix_nr& a) {
  const auto [u, w, v] = a.SVD();
  dng_matrix_nr scaledTranspose(a.Cols(), a.Rows());
  for (uint32_t k = 1; k <= a.Cols(); ++k) {
    const double scale = w[k] > kSmallestInverted ? 1 / w[k] : w[k];
    for (uint32_t row = 1; row <= a.Rows(); ++row) scaledTranspose(k, row) = scale * u(row, k);
  }
  // With a = u diag(w) transpose(v), this is v diag(1 / w) transpose(u).
  return MatrixMultiplyNR(v, scaledTranspose);
}

dng_vector_nr SolveLeastSquaresNR(const dng_matrix_nr& a, const dng_vector_nr& b) {
  return MatrixVectorMultiplyNR(PseudoInverseNR(a), b);
}
