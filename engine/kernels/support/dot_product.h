#pragma once

#include "kernels/support/float4.h"
#include "kernels/support/loops.h"

namespace portable {

inline int32_t DotProduct(const int16_t* samples, const int16_t* weights, Index taps) {
  int32_t sum = 0;
  // Left as a loop, this becomes multiply-and-add instructions.
#pragma GCC unroll 1
  for (Index k = 0; k < taps; ++k) sum += samples[k] * weights[k];
  return sum;
}

inline float DotProduct(const float* samples, const float* weights, Index taps) {
  const Index grouped = taps / 4 * 4;
  Float4 lanes{};
  for (Index k = 0; k < grouped; k += 4) lanes += LoadFloat4(samples + k) * LoadFloat4(weights + k);
  float sum = SumOfLanes(lanes);
  for (Index k = grouped; k < taps; ++k) sum += samples[k] * weights[k];
  return sum;
}

}  // namespace portable
