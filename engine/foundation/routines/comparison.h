/*
 * Compares sample data for equality, as one run of bytes or as three-dimensional areas whose steps
 * may differ.
 */
#pragma once

#include <cstddef>
#include <cstring>

#include "foundation/image/area_kernels.h"

namespace reference {

inline bool SameBytes(const void* a, const void* b, size_t count) {
  // An empty run may come with null pointers, which memcmp does not allow.
  return count == 0 || std::memcmp(a, b, count) == 0;
}

template <typename Sample>
bool SameArea(SampleArea<const Sample> a, SampleArea<const Sample> b, const AreaCounts& counts) {
  const auto at = [](const SampleArea<const Sample>& area, ptrdiff_t i, ptrdiff_t j, ptrdiff_t k) {
    return area.fData[i * area.fSteps[0] + j * area.fSteps[1] + k * area.fSteps[2]];
  };
  for (size_t i = 0; i < counts[0]; ++i) {
    for (size_t j = 0; j < counts[1]; ++j) {
      for (size_t k = 0; k < counts[2]; ++k) {
        // Compares values, not bytes: float zeros of either sign match.
        if (at(a, i, j, k) != at(b, i, j, k)) return false;
      }
    }
  }
  return true;
}

}  // namespace reference
