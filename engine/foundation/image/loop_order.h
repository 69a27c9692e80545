#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "foundation/image/area_kernels.h"

/// Reorders, turns round and merges three loops so that the innermost makes the longest run over adjacent memory.
/// The area that spans more memory decides. No count may be 0.
template <typename Src, typename Dst>
void OptimizeOrder(SampleArea<Src>& src, SampleArea<Dst>& dst, AreaCounts& counts) {
  const auto last = [&](size_t loop) { return static_cast<ptrdiff_t>(counts[loop]) - 1; };
  const auto span = [&](const std::array<ptrdiff_t, 3>& steps) {
    return std::abs(steps[0]) * last(0) + std::abs(steps[1]) * last(1) + std::abs(steps[2]) * last(2);
  };
  const auto& deciding = span(dst.fSteps) >= span(src.fSteps) ? dst.fSteps : src.fSteps;

  for (size_t loop = 0; loop < 3; ++loop) {
    if (deciding[loop] >= 0) continue;
    src.fData += last(loop) * src.fSteps[loop];
    dst.fData += last(loop) * dst.fSteps[loop];
    src.fSteps[loop] = -src.fSteps[loop];
    dst.fSteps[loop] = -dst.fSteps[loop];
  }

  // A loop of one pass goes outermost, whatever its step.
  const auto rank = [&](size_t loop) { return counts[loop] == 1 ? PTRDIFF_MAX : deciding[loop]; };
  for (const size_t outer : {0, 1, 0}) {
    if (rank(outer) >= rank(outer + 1)) continue;
    std::swap(counts[outer], counts[outer + 1]);
    std::swap(src.fSteps[outer], src.fSteps[outer + 1]);
    std::swap(dst.fSteps[outer], dst.fSteps[outer + 1]);
  }

  for (const size_t outer : {0, 1}) {
    const auto inner = static_cast<ptrdiff_t>(counts[outer + 1]);
    if (src.fSteps[outer] == inner * src.fSteps[outer + 1] && dst.fSteps[outer] == inner * dst.fSteps[outer + 1]) {
      counts[outer + 1] *= std::exchange(counts[outer], 1);
    }
  }
}

template <typename Sample>
void OptimizeOrder(SampleArea<Sample>& area, AreaCounts& counts) {
  SampleArea<Sample> twin = area;
  OptimizeOrder(twin, area, counts);
}
