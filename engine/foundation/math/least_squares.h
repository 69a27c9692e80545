#pragma once

// Matrices and vectors of any size, for fitting models. Like the formulas they serve, they are indexed from 1.
// A size of 0 raises kErrorProgram; operands that do not fit each other raise kErrorMatrixMath.

#include <cstddef>
#include <cstdint>
#include <vector>

class dng_vector_nr {
 public:
  dng_vector_nr() = default;
  /// All zero.
  explicit dng_vector_nr(uint32_t count);

  uint32_t Count() const { return static_cast<uint32_t>(fEntries.size()); }
  double& operator[](uint32_t index) { return fEntries[index - 1]; }
  double operator[](uint32_t index) const { return fEntries[index - 1]; }

  double Sum() const;

 private:
  std::vector<double> fEntries;
};

struct SingularValueDecomposition;

class dng_matrix_nr {
 public:
  /// All zero.
  dng_matrix_nr(uint32_t rows, uint32_t cols);

  uint32_t Rows() const { return fRows; }
  uint32_t Cols() const { return fCols; }
  double& operator()(uint32_t row, uint32_t col) { return fEntries[Offset(row, col)]; }
  double operator()(uint32_t row, uint32_t col) const { return fEntries[Offset(row, col)]; }

  /// Raises kErrorMatrixMath when the entries are not finite.
  SingularValueDecomposition SVD() const;

 private:
  size_t Offset(uint32_t row, uint32_t col) const { return size_t{col - 1} * fRows + (row - 1); }

  uint32_t fRows;
  uint32_t fCols;
  std::vector<double> fEntries;  ///< Column by column, the way the decomposition walks them.
};

/// An m x n matrix as u diag(w) transpose(v).
struct SingularValueDecomposition {
  dng_matrix_nr u;  ///< m x n. Its columns are orthonormal, except that they are zero where w is.
  dng_vector_nr w;  ///< n values, none negative, in no particular order.
  dng_matrix_nr v;  ///< n x n and orthogonal.
};

dng_matrix_nr MatrixMultiplyNR(const dng_matrix_nr& a, const dng_matrix_nr& b);
dng_vector_nr MatrixVectorMultiplyNR(const dng_matrix_nr& m, const dng_vector_nr& v);

/// Singular values up to 1e-6 are not inverted, so a matrix of deficient rank is no error.
dng_matrix_nr PseudoInverseNR(const dng_matrix_nr& a);

/// The shortest x that brings a x closest to b.
dng_vector_nr SolveLeastSquaresNR(const dng_matrix_nr& a, const dng_vector_nr& b);
