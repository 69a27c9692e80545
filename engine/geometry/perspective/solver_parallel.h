#pragma once

// The solver's loops over pixels, segments and candidates, shared among threads. Each run writes only what belongs
// to its own items and every sum is taken in the same order as on one thread, so no result depends on the number of
// threads.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/host/parallel_for.h"

namespace trla {

/// Calls `body(begin, end)` for runs of at most `grain` consecutive items that together cover [0, count).
template <class Body>
void ForRuns(uint32_t threads, size_t count, size_t grain, const Body& body) {
  grain = std::max<size_t>(grain, 1);
  const size_t runs = (count + grain - 1) / grain;
  if (runs <= 1 || threads <= 1) {
    if (count > 0) body(size_t{0}, count);
    return;
  }
  ParallelFor(threads, nullptr, uint32_t(runs),
              [&](uint32_t run, uint32_t) { body(run * grain, std::min(count, (run + 1) * grain)); });
}

/// Runs `first` and `second` at once, or one after the other on one thread.
template <class First, class Second>
void BothOf(uint32_t threads, const First& first, const Second& second) {
  if (threads <= 1) {
    first();
    second();
    return;
  }
  ParallelFor(2, nullptr, 2, [&](uint32_t item, uint32_t) { item == 0 ? first() : second(); });
}

/// Rows of an image in bands of about 16K pixels.
template <class Body>
void ForRowBands(uint32_t threads, int32_t width, int32_t height, const Body& body) {
  constexpr size_t kBandPixels = size_t{1} << 14;
  const size_t rows = size_t(std::max(height, 0));
  ForRuns(threads, rows, kBandPixels / size_t(std::max(width, 1)),
          [&](size_t begin, size_t end) { body(int32_t(begin), int32_t(end)); });
}

}  // namespace trla
