#pragma once

// Matrices and vectors of up to four rows and columns, for colour and plane geometry. They never allocate.
// A size outside 1..4 raises kErrorProgram; operands that do not fit each other raise kErrorMatrixMath.

#include <cstdint>
#include <initializer_list>

#include "foundation/core/point.h"

inline constexpr uint32_t kMaxColorPlanes = 4;

class dng_matrix {
 public:
  /// Empty: 0 x 0.
  dng_matrix() = default;
  /// All zero.
  dng_matrix(uint32_t rows, uint32_t cols);
  /// Row by row.
  dng_matrix(uint32_t rows, uint32_t cols, std::initializer_list<double> entries);
  static dng_matrix Identity(uint32_t size);

  uint32_t Rows() const { return fRows; }
  uint32_t Cols() const { return fCols; }
  bool IsEmpty() const { return fRows == 0; }
  bool NotEmpty() const { return fRows != 0; }

  /// m[row][column].
  double* operator[](uint32_t row) { return fData[row]; }
  const double* operator[](uint32_t row) const { return fData[row]; }

  void Clear() { *this = {}; }
  void SetIdentity(uint32_t size) { *this = Identity(size); }
  void Scale(double factor);

  /// Rounds every entry to a multiple of 1 / factor.
  void RoundToFactor(double factor);
  /// The same, but carries each rounding error along the row, so that a colour matrix keeps its white.
  void Round(double factor);

  bool IsIdentity() const;
  bool AlmostEqual(const dng_matrix& other, double slop) const;
  /// Raises for an empty matrix, where IsMatrixNearIdentity says no.
  bool AlmostIdentity(double slop) const;
  bool operator==(const dng_matrix& other) const;

 private:
  uint32_t fRows = 0;
  uint32_t fCols = 0;
  double fData[kMaxColorPlanes][kMaxColorPlanes] = {};
};

class dng_matrix_3by3 : public dng_matrix {
 public:
  dng_matrix_3by3() : dng_matrix(3, 3) {}
  dng_matrix_3by3(const dng_matrix& m);
  /// A diagonal matrix.
  dng_matrix_3by3(double a00, double a11, double a22) : dng_matrix_3by3(a00, 0, 0, 0, a11, 0, 0, 0, a22) {}
  dng_matrix_3by3(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
                  double a22)
      : dng_matrix(3, 3, {a00, a01, a02, a10, a11, a12, a20, a21, a22}) {}
};

class dng_matrix_4by3 : public dng_matrix {
 public:
  dng_matrix_4by3(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
                  double a22, double a30, double a31, double a32)
      : dng_matrix(4, 3, {a00, a01, a02, a10, a11, a12, a20, a21, a22, a30, a31, a32}) {}
};

class dng_vector {
 public:
  dng_vector() = default;
  /// All zero.
  explicit dng_vector(uint32_t count);
  static dng_vector Of(std::initializer_list<double> entries);

  uint32_t Count() const { return fCount; }
  bool IsEmpty() const { return fCount == 0; }
  bool NotEmpty() const { return fCount != 0; }

  double& operator[](uint32_t index) { return fData[index]; }
  const double& operator[](uint32_t index) const { return fData[index]; }
  double* begin() { return fData; }
  double* end() { return fData + fCount; }
  const double* begin() const { return fData; }
  const double* end() const { return fData + fCount; }

  void Clear() { *this = {}; }
  /// That many ones.
  void SetIdentity(uint32_t count);
  void Scale(double factor);
  void RoundToFactor(double factor);

  /// 0 when empty.
  double MaxEntry() const;
  double MinEntry() const;

  dng_matrix AsColumn() const;
  dng_matrix AsDiagonal() const;

  bool operator==(const dng_vector& other) const;

 private:
  uint32_t fCount = 0;
  double fData[kMaxColorPlanes] = {};
};

class dng_vector_3 : public dng_vector {
 public:
  dng_vector_3() : dng_vector(3) {}
  dng_vector_3(const dng_vector& v);
  dng_vector_3(double a0, double a1, double a2) : dng_vector(Of({a0, a1, a2})) {}
};

dng_matrix operator+(const dng_matrix& a, const dng_matrix& b);
dng_matrix operator*(const dng_matrix& a, const dng_matrix& b);
dng_vector operator*(const dng_matrix& m, const dng_vector& v);
dng_matrix operator*(double factor, const dng_matrix& m);
dng_vector operator*(double factor, const dng_vector& v);

double Dot(const dng_vector& a, const dng_vector& b);
dng_matrix Transpose(const dng_matrix& m);
bool IsMatrixNearIdentity(const dng_matrix& m, double slop);

/// The inverse, or the left pseudo-inverse of a matrix that is not square. Raises kErrorMatrixMath when there is none.
dng_matrix Invert(const dng_matrix& m);
/// Of the many left inverses of a matrix that is not square, the one that is a mixture of the rows of the hint.
dng_matrix Invert(const dng_matrix& m, const dng_matrix& hint);

/// Applies rows 0 and 1 of a 3 x 3 matrix to (v, h, 1).
inline dng_point_real64 MapAffine(const dng_matrix& m, dng_point_real64 p) {
  return {m[0][0] * p.v + m[0][1] * p.h + m[0][2], m[1][0] * p.v + m[1][1] * p.h + m[1][2]};
}

// 3 x 3 transforms. Angles are in radians.

dng_matrix MakeRotationX(double angle);
dng_matrix MakeRotationY(double angle);
dng_matrix MakeRotationZ(double angle);
/// The product X Y Z.
dng_matrix MakeRotationXYZ(double angleX, double angleY, double angleZ);
dng_matrix MakeScaleMatrix2D(double scale);
dng_matrix MakeTranslationMatrix2D(double tx, double ty);
