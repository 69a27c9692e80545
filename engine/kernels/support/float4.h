#pragma once

#include <cstring>

// For kernels whose columns read unrelated places, but several adjacent values from each.
namespace portable {

using Float4 [[gnu::vector_size(16)]] = float;

inline Float4 LoadFloat4(const void* values) {
  Float4 loaded;
  std::memcpy(&loaded, values, sizeof loaded);
  return loaded;
}

inline float SumOfLanes(Float4 values) { return (values[0] + values[2]) + (values[1] + values[3]); }

}  // namespace portable
