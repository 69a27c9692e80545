/*
 * Sorts a small fixed-size array by an insertion sort that never stops early, so the sequence of
 * max and min steps depends on the size alone.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

/// Into falling order, without a branch for integers.
template <class T, size_t kCount>
void SortFalling(std::array<T, kCount>& values) {
#pragma GCC unroll 4
  for (size_t i = 1; i < kCount; ++i) {
#pragma GCC unroll 4
    for (size_t j = i; j > 0; --j) {
      const T first = values[j - 1], second = values[j];
      values[j - 1] = std::max(first, second);
      values[j] = std::min(first, second);
    }
  }
}
