#pragma once

#include <cstring>
#include "kernels/support/level.h"

// For kernels whose columns read unrelated places, but several adjacent values from each.
namespace KERNEL_NAMESPACE {

using Float4 [[gnu::vector_size(16)]] = float;

inline Float4 LoadFloat4(const void* values) {
  Float4 loaded;
  std::memcpy(&loaded, values, sizeof loaded);
  return loaded;
}

inline float SumOfLanes(Float4 values) { return (values[0] + values[2]) + (values[1] + values[3]); }

}  // namespace KERNEL_NAMESPACE
