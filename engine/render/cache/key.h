#pragma once

#include <type_traits>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"

/// The digest of numbers, rectangles and other digests: `CacheKey(kKind, negative.UniqueID(), area, amount)`.
template <class... Part>
dng_fingerprint CacheKey(const Part&... parts) {
  dng_md5_printer printer;
  const auto add = [&]<class T>(const T& part) {
    if constexpr (std::is_same_v<T, dng_rect>) {
      printer.ProcessValues(part.t, part.l, part.b, part.r);
    } else if constexpr (std::is_same_v<T, dng_fingerprint>) {
      printer.Process(part);
    } else {
      printer.ProcessValues(part);
    }
  };
  (add(parts), ...);
  return printer.Result();
}

/// The digest of a matrix's shape and entries.
inline dng_fingerprint MatrixDigest(const dng_matrix& matrix) {
  dng_md5_printer printer;
  printer.ProcessValues(matrix.Rows(), matrix.Cols());
  for (uint32_t row = 0; row < matrix.Rows(); ++row) {
    for (uint32_t column = 0; column < matrix.Cols(); ++column) printer.ProcessValues(matrix[row][column]);
  }
  return printer.Result();
}
