/*
 * Implements arithmetic, rounding, comparison and inversion for small matrices and vectors held in
 * fixed arrays. Constructors check the sizes, and the operators check that their operands fit
 * before touching entries. Much of the entry-by-entry work goes through ForEachEntry, which visits
 * just the rows and columns in use. Inversion takes one of three paths: cofactors for 3 x 3,
 * Gauss-Jordan elimination for other square sizes, and a reduction to a square problem for the
 * rest.
 */
#include "foundation/math/matrix.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"

namespace {

// Absolute bound on the determinant in Invert3by3 and on each pivot in InvertGaussJordan.
constexpr double kSmallestPivot = 1e-10;

void RequireSize(size_t size) { Require(size >= 1 && size <= kMaxColorPlanes, "Bad matrix or vector size"); }

void RequireMatrixMath(bool condition) {
  if (!condition) ThrowDngError(kErrorMatrixMath);
}

bool SameSize(const dng_matrix& a, const dng_matrix& b) { return a.Rows() == b.Rows() && a.Cols() == b.Cols(); }

template <class Visitor>
void ForEachEntry(const dng_matrix& m, Visitor visit) {
  for (uint32_t row = 0; row < m.Rows(); ++row) {
    for (uint32_t col = 0; col < m.Cols(); ++col) visit(row, col);
  }
}

// The scaled value passes through int32_t, so x * factor has to fit in one. With factor 10000,
// 0.12347 becomes 1235 and then 0.1235.
double RoundedToFactor(double x, double factor) { return RoundTo<int32_t>(x * factor) * (1 / factor); }

dng_matrix Invert3by3(const dng_matrix& m) {
  // Taking the rows and columns cyclically gives each cofactor its sign.
  const auto cofactor = [&m](uint32_t row, uint32_t col) {
    // For row 0, column 1 this picks rows 1, 2 and columns 2, 0, giving m[1][2] * m[2][0] -
    // m[1][0] * m[2][2]: the minor with its minus sign already in place.
    const uint32_t r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (col + 1) % 3, c2 = (col + 2) % 3;
    return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
  };
  const double determinant = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
  // Written as >= so that a NaN determinant fails as well.
  RequireMatrixMath(std::abs(determinant) >= kSmallestPivot);

  dng_matrix inverse(3, 3);
  // The indices are swapped on purpose: the inverse is the transpose of the cofactors over the
  // determinant.
  ForEachEntry(m, [&](uint32_t row, uint32_t col) { inverse[row][col] = cofactor(col, row) / determinant; });
  return inverse;
}

// Takes its argument by value because elimination uses it up: each step that turns m into the
// identity is repeated on `inverse`, which starts as the identity.
dng_matrix InvertGaussJordan(dng_matrix m) {
  const uint32_t size = m.Rows();
  dng_matrix inverse = dng_matrix::Identity(size);
  for (uint32_t col = 0; col < size; ++col) {
    // The largest entry on or below the diagonal becomes the pivot. This limits rounding error and
    // copes with a zero on the diagonal, as in {0, 1, 1, 0}, where row 1 is swapped up.
    uint32_t best = col;
    for (uint32_t row = col + 1; row < size; ++row) {
      if (std::abs(m[row][col]) > std::abs(m[best][col])) best = row;
    }
    // Kept as a copy, because the loop below overwrites the entry it came from.
    const double pivot = m[best][col];
    RequireMatrixMath(std::abs(pivot) >= kSmallestPivot);

    for (uint32_t k = 0; k < size; ++k) {
      std::swap(m[col][k], m[best][k]);
      std::swap(inverse[col][k], inverse[best][k]);
      m[col][k] /= pivot;
      inverse[col][k] /= pivot;
    }
    for (uint32_t row = 0; row < size; ++row) {
      if (row == col) continue;
      // Also a copy: at k == col the subtraction clears m[row][col], while later columns still
      // need the factor.
      const double factor = m[row][col];
      for (uint32_t k = 0; k < size; ++k) {
        m[row][k] -= factor * m[col][k];
        inverse[row][k] -= factor * inverse[col][k];
      }
    }
  }
  return inverse;
}

}  // namespace

dng_matrix::dng_matrix(uint32_t rows, uint32_t cols) : fRows(rows), fCols(cols) {
  RequireSize(rows);
  RequireSize(cols);
}

dng_matrix::dng_matrix(uint32_t rows, uint32_t cols, std::initializer_list<double> entries) : dng_matrix(rows, cols) {
  Require(entries.size() == size_t{rows} * cols);
  // Relies on the size check above, since entries are read by position, row after row.
  ForEachEntry(*this, [&](uint32_t row, uint32_t col) { fData[row][col] = entries.begin()[row * cols + col]; });
}

dng_matrix dng_matrix::Identity(uint32_t size) {
  dng_matrix identity(size, size);
  for (uint32_t i = 0; i < size; ++i) identity[i][i] = 1;
  return identity;
}

void dng_matrix::Scale(double factor) {
  ForEachEntry(*this, [&](uint32_t row, uint32_t col) { fData[row][col] *= factor; });
}

void dng_matrix::RoundToFactor(double factor) {
  ForEachEntry(*this, [&](uint32_t row, uint32_t col) { fData[row][col] = RoundedToFactor(fData[row][col], factor); });
}

void dng_matrix::Round(double factor) {
  for (uint32_t row = 0; row < fRows; ++row) {
    // Restarts on each row, so it is row sums that are kept. With factor 10, the row 0.26, 0.37,
    // 0.37 becomes 0.3, 0.3, 0.4 and still adds up to 1; rounding each entry alone would give 1.1.
    double carry = 0;
    for (uint32_t col = 0; col < fCols; ++col) {
      const double wanted = carry + fData[row][col];
      fData[row][col] = RoundedToFactor(wanted, factor);
      carry = wanted - fData[row][col];
    }
  }
}

bool dng_matrix::IsIdentity() const { return IsMatrixNearIdentity(*this, 0); }

bool dng_matrix::AlmostEqual(const dng_matrix& other, double slop) const {
  // The loop runs even when the sizes differ. It stays in bounds because the storage is 4 x 4
  // whatever the size, and `close` can only go from true to false.
  bool close = SameSize(*this, other);
  ForEachEntry(*this,
               [&](uint32_t row, uint32_t col) { close &= std::abs(fData[row][col] - other[row][col]) <= slop; });
  return close;
}

// A matrix that is not square gives false, as its size differs from that of the identity.
bool dng_matrix::AlmostIdentity(double slop) const { return AlmostEqual(Identity(fRows), slop); }

bool dng_matrix::operator==(const dng_matrix& other) const {
  bool equal = SameSize(*this, other);
  ForEachEntry(*this, [&](uint32_t row, uint32_t col) { equal &= fData[row][col] == other[row][col]; });
  return equal;
}

// Size is a run-time property of the base class, so the conversion has to test it.
dng_matrix_3by3::dng_matrix_3by3(const dng_matrix& m) : dng_matrix(m) { RequireMatrixMath(Rows() == 3 && Cols() == 3); }

dng_vector::dng_vector(uint32_t count) : fCount(count) { RequireSize(count); }

dng_vector dng_vector::Of(std::initializer_list<double> entries) {
  dng_vector v(entries.size());
  std::ranges::copy(entries, v.begin());
  return v;
}

void dng_vector::SetIdentity(uint32_t count) {
  *this = dng_vector(count);
  std::ranges::fill(*this, 1.0);
}

void dng_vector::Scale(double factor) {
  for (double& entry : *this) entry *= factor;
}

void dng_vector::RoundToFactor(double factor) {
  for (double& entry : *this) entry = RoundedToFactor(entry, factor);
}

// The maximum of an empty range is undefined, hence the test first.
double dng_vector::MaxEntry() const { return IsEmpty() ? 0 : std::ranges::max(*this); }

double dng_vector::MinEntry() const { return IsEmpty() ? 0 : std::ranges::min(*this); }

dng_matrix dng_vector::AsColumn() const {
  dng_matrix column(fCount, 1);
  for (uint32_t i = 0; i < fCount; ++i) column[i][0] = fData[i];
  return column;
}

dng_matrix dng_vector::AsDiagonal() const {
  dng_matrix diagonal(fCount, fCount);
  for (uint32_t i = 0; i < fCount; ++i) diagonal[i][i] = fData[i];
  return diagonal;
}

// Vectors of different counts compare unequal, and two empty ones equal.
bool dng_vector::operator==(const dng_vector& other) const { return std::ranges::equal(*this, other); }

dng_vector_3::dng_vector_3(const dng_vector& v) : dng_vector(v) { RequireMatrixMath(Count() == 3); }

dng_matrix operator+(const dng_matrix& a, const dng_matrix& b) {
  RequireMatrixMath(SameSize(a, b));
  dng_matrix sum = a;
  ForEachEntry(sum, [&](uint32_t row, uint32_t col) { sum[row][col] += b[row][col]; });
  return sum;
}

dng_matrix operator*(const dng_matrix& a, const dng_matrix& b) {
  RequireMatrixMath(a.Cols() == b.Rows());
  dng_matrix product(a.Rows(), b.Cols());
  ForEachEntry(product, [&](uint32_t row, uint32_t col) {
    for (uint32_t k = 0; k < a.Cols(); ++k) product[row][col] += a[row][k] * b[k][col];
  });
  return product;
}

dng_vector operator*(const dng_matrix& m, const dng_vector& v) {
  RequireMatrixMath(m.Cols() == v.Count());
  dng_vector product(m.Rows());
  // Adds into entries that the constructor set to zero.
  ForEachEntry(m, [&](uint32_t row, uint32_t col) { product[row] += m[row][col] * v[col]; });
  return product;
}

dng_matrix operator*(double factor, const dng_matrix& m) {
  dng_matrix scaled = m;
  scaled.Scale(factor);
  return scaled;
}

dng_vector operator*(double factor, const dng_vector& v) {
  dng_vector scaled = v;
  scaled.Scale(factor);
  return scaled;
}

double Dot(const dng_vector& a, const dng_vector& b) {
  // Raises through Require, unlike the operators above, which raise kErrorMatrixMath.
  Require(a.Count() == b.Count(), "Cannot take dot product between vectors of different size.");
  double sum = 0;
  for (uint32_t i = 0; i < a.Count(); ++i) sum += a[i] * b[i];
  return sum;
}

dng_matrix Transpose(const dng_matrix& m) {
  dng_matrix transposed(m.Cols(), m.Rows());
  ForEachEntry(m, [&](uint32_t row, uint32_t col) { transposed[col][row] = m[row][col]; });
  return transposed;
}

// The order matters: AlmostIdentity would raise on an empty matrix.
bool IsMatrixNearIdentity(const dng_matrix& m, double slop) { return m.NotEmpty() && m.AlmostIdentity(slop); }

dng_matrix Invert(const dng_matrix& m) {
  // Rules out 1 x 1 as well as single rows and columns.
  RequireMatrixMath(m.Rows() >= 2 && m.Cols() >= 2);
  if (m.Rows() != m.Cols()) return Invert(m, Transpose(m));
  return m.Rows() == 3 ? Invert3by3(m) : InvertGaussJordan(m);
}

dng_matrix Invert(const dng_matrix& m, const dng_matrix& hint) {
  // A hint of the wrong shape is ignored. The two overloads call each other, but not endlessly:
  // the transpose made above always fits, and hint * m below is square.
  if (m.Rows() == m.Cols() || hint.Rows() != m.Cols() || hint.Cols() != m.Rows()) return Invert(m);
  // Multiplying the result by m gives Invert(hint * m) * (hint * m), the identity. For a 4 x 3
  // matrix the hint is 3 x 4, the product to invert 3 x 3 and the result 3 x 4.
  return Invert(hint * m) * hint;
}

dng_matrix MakeRotationX(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Acts on column vectors: a quarter turn takes the second axis to the third.
  return dng_matrix_3by3(1, 0, 0, 0, c, -s, 0, s, c);
}

dng_matrix MakeRotationY(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The minus sign sits in the lower row here, so that a quarter turn takes the third axis to the
  // first.
  return dng_matrix_3by3(c, 0, s, 0, 1, 0, -s, 0, c);
}

dng_matrix MakeRotationZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return dng_matrix_3by3(c, -s, 0, s, c, 0, 0, 0, 1);
}

dng_matrix MakeRotationXYZ(double angleX, double angleY, double angleZ) {
  // On a column vector the Z rotation acts first and the X rotation last.
  return MakeRotationX(angleX) * MakeRotationY(angleY) * MakeRotationZ(angleZ);
}

dng_matrix MakeScaleMatrix2D(double scale) { return dng_matrix_3by3(scale, scale, 1); }

// MapAffine puts v before h, so there tx shifts v and ty shifts h.
dng_matrix MakeTranslationMatrix2D(double tx, double ty) { return dng_matrix_3by3(1, 0, tx, 0, 1, ty, 0, 0, 1); }
