#pragma once

#include "kernels/color/matrix.h"

class dng_matrix;
class zv_pipe;

struct zv_matrix_options {
  /// Chroma planes are centred on 0.5.
  MatrixOffsetMode fMode = MatrixOffsetMode::kLevels;
  /// The sample value that stands for black, in all planes but chroma.
  double fBlackLevel = 0.0;
  /// Otherwise the results are pinned to 0..1.
  bool fKeepOverRange = false;
};

/// Multiplies three planes by a 3 x 3 matrix. The matrix is rounded so that 16-bit and float tiles agree.
void AppendStage_Matrix3by3(zv_pipe& pipe, const dng_matrix& matrix, const zv_matrix_options& options = {});
