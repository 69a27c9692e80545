/*
 * Multiplies three-row matrices by a pixel's inputs, in float or in fixed point, and pairs the two
 * affine maps of an encoding. The float path narrows a dng_matrix first, while a FixedMatrix
 * brings its own shift.
 */
#pragma once

#include "foundation/color/nonlinear.h"
#include "foundation/math/matrix.h"
#include "kernels/color/matrix.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {

template <size_t kColumns>
using FloatMatrix = std::array<std::array<float, kColumns>, 3>;

inline FloatMatrix<3> ToFloatMatrix(const dng_matrix& matrix) {
  FloatMatrix<3> rows;
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) rows[i][j] = static_cast<float>(matrix[i][j]);
  }
  return rows;
}

template <size_t kColumns>
Rgb Multiply(const FloatMatrix<kColumns>& matrix, const std::array<float, kColumns>& inputs) {
  return EachChannel(matrix, [&](const auto& row) {
    float sum = row[0] * inputs[0];
    Unrolled<kColumns - 1>([&](Index k) { sum += row[k + 1] * inputs[k + 1]; });
    return sum;
  });
}

/// Adds the offsets before the shift. Partial sums may wrap, as long as the whole does not.
template <size_t kColumns, typename Input>
std::array<int32_t, 3> Multiply(const FixedMatrix<kColumns>& matrix, const std::array<Input, kColumns>& inputs,
                                const std::array<uint32_t, 3>& offsets = {}) {
  std::array<int32_t, 3> outputs;
  Unrolled<3>([&](Index row) {
    // Offsets are in the scale of the products, not of the outputs. The added half is 0 at a shift
    // of 0.
    uint32_t sum = offsets[row] + ((1u << matrix.fShift) >> 1);
    // Unsigned, since signed overflow would be undefined; negative coefficients wrap modulo 2^32
    // and still sum correctly.
    Unrolled<kColumns>([&](Index k) { sum += static_cast<uint32_t>(matrix.fRows[row][k]) * inputs[k]; });
    // Signed again before shifting, to keep the sign: at a shift of 2, products of -6 plus the
    // half 2 give -4, then -1. Nothing clamps the result.
    outputs[row] = static_cast<int32_t>(sum) >> matrix.fShift;
  });
  return outputs;
}

/// The affine encoding of over-range pipes, which stores 0 as `offset` and 1 as 1.
struct AffineEncoding {
  explicit AffineEncoding(double offset)
      : Decode(zv_nonlinear_curve_params(offset).InputMap()), Encode(zv_nonlinear_curve_params(offset).OutputMap()) {}

  zv_nonlinear_curve_params::Affine<float> Decode, Encode;
};

}  // namespace KERNEL_NAMESPACE
