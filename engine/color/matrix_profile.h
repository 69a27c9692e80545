#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"

/// A profile that is only curves and a matrix, as nearly all in photographs are, for readers that apply it themselves.
struct zv_matrix_profile {
  /// From encoded values to linear light, both within 0..1. Grey has only the first; equal curves are one object.
  std::array<std::shared_ptr<const dng_1d_function>, 3> fDecode;
  /// 3 x 3, to XYZ with the D50 white; empty for grey.
  dng_matrix fToPCS;
};

/// Nothing for a profile that is damaged or needs a transform: one with tables, or whose black is not 0.
std::optional<zv_matrix_profile> GetICCMatrixProfile(std::span<const uint8_t> profile);
