/*
 * Sums the products of samples and weights, whole groups in vector lanes first and leftover taps
 * singly; the integer sum must fit 32 bits.
 */
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {

inline int32_t DotProduct(const int16_t* samples, const int16_t* weights, Index taps) {
  int32_t sum = 0;
  Index k = 0;
#ifdef __SSE2__
  // The compiler does not find the multiply-and-add instruction for sums this short.
  const auto load = [](const int16_t* values, Index count) {
    const auto* address = reinterpret_cast<const __m128i*>(values);
    // A group of four reads just 8 bytes, so it stays within the taps, and zeroes the upper half.
    return count == 8 ? _mm_loadu_si128(address) : _mm_loadl_epi64(address);
  };
  __m128i lanes = _mm_setzero_si128();
  const auto add = [&](Index count) {
    lanes = _mm_add_epi32(lanes, _mm_madd_epi16(load(samples + k, count), load(weights + k, count)));
    k += count;
  };
  while (k + 8 <= taps) add(8);
  if (k + 4 <= taps) add(4);
  // Below eight taps the upper two lanes are still zero, so this fold can be skipped.
  if (taps >= 8) lanes = _mm_add_epi32(lanes, _mm_srli_si128(lanes, 8));
  sum = _mm_cvtsi128_si32(_mm_add_epi32(lanes, _mm_srli_si128(lanes, 4)));
#endif
  // With SSE2 at most three taps remain: of 11, those from 8 on.
  for (; k < taps; ++k) sum += samples[k] * weights[k];
  return sum;
}

inline float DotProduct(const float* samples, const float* weights, Index taps) {
  const Index grouped = taps / 4 * 4;
  Float4 lanes{};
  for (Index k = 0; k < grouped; k += 4) lanes += LoadFloat4(samples + k) * LoadFloat4(weights + k);
  // Summing by lanes can round differently from adding left to right.
  float sum = SumOfLanes(lanes);
  for (Index k = grouped; k < taps; ++k) sum += samples[k] * weights[k];
  return sum;
}

}  // namespace KERNEL_NAMESPACE
