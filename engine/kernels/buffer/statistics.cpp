/*
 * Scans sample planes for simple facts about their contents: the largest value, how often each
 * level occurs, a mask built from zero samples, and whether two planes overlap. The three maximum
 * kernels share one template, which walks the two outer axes and leaves the innermost run to a
 * helper. The kernels keep no state between calls.
 */
#include "kernels/buffer/statistics.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

template <typename T>
T MaxOfRun(const T* samples, Index count, Index step) {
  // The kernels pass unsigned samples only, so starting from 0 cannot hide a smaller maximum.
  T largest = 0;
  // A step known to be 1 lets the compiler load neighbouring samples as whole vectors.
  if (step == 1) {
    for (Index i = 0; i < count; ++i) largest = Max(largest, samples[i]);
  } else {
    for (Index i = 0; i < count; ++i) largest = Max(largest, samples[i * step]);
  }
  return largest;
}

template <typename T>
T MaxOfBlock(const T* samples, const StridedBlock& block) {
  const auto& [counts, steps] = block;
  T largest = 0;
  for (Index i = 0; i < counts[0]; ++i) {
    for (Index j = 0; j < counts[1]; ++j) {
      // Steps count samples and are signed. Counts {2, 1, 3} with steps {10, 0, 1} read offsets 0
      // to 2 and 10 to 12.
      largest = Max(largest, MaxOfRun(samples + i * steps[0] + j * steps[1], counts[2], steps[2]));
    }
  }
  return largest;
}

}  // namespace

uint32_t MaxValue8(const uint8_t* samples, const StridedBlock& block) { return MaxOfBlock(samples, block); }

uint32_t MaxValue16(const uint16_t* samples, const StridedBlock& block) { return MaxOfBlock(samples, block); }

uint32_t MaxValue32(const uint32_t* samples, const StridedBlock& block) { return MaxOfBlock(samples, block); }

void Histogram16(PlaneView<const uint16_t> src, AreaSize size, std::span<int32_t, 65536> counts) {
  for (Index y = 0; y < size.fRows; ++y) {
    // There is a count for each 16-bit level, so the index needs no check.
    for (const uint16_t level : std::span(src.Row(y), size.fCols)) ++counts[level];
  }
}

void NearZeroMask16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t border) {
  constexpr int kMaxDistance = 255;
  const Index rows = size.fRows;
  const Index cols = size.fCols;
  const auto spread = [=](Index y, Index x, Index from) {
    const int distance = Max(dst(y + from, x), dst(y, x + from)) + 1;
    dst(y, x) = static_cast<int16_t>(src(y, x) == 0 ? Min(distance, kMaxDistance) : 0);
  };

  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = src(y, x) == 0; });
  for (Index y = 1; y < rows; ++y) {
    for (Index x = 1; x < cols - 1; ++x) spread(y, x, -1);
  }
  for (Index y = rows - 2; y >= 0; --y) {
    for (Index x = cols - 2; x >= 1; --x) spread(y, x, 1);
  }
  // The bounds are signed, so a border wider than half the area leaves the loop empty instead of
  // wrapping round.
  for (Index y = border; y < rows - border; ++y) {
    for (Index x = border; x < cols - border; ++x) dst(y, x) = dst(y, x) <= Index{border};
  }
}

bool AnyBothNonZero16(PlaneView<const int16_t> a, PlaneView<const int16_t> b, AreaSize size) {
  for (Index y = 0; y < size.fRows; ++y) {
    for (Index x = 0; x < size.fCols; ++x) {
      if (a(y, x) != 0 && b(y, x) != 0) return true;
    }
  }
  return false;
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(StatisticsKernels) {
  KERNEL_FORM(MaxValue16, kAVX2);
  KERNEL_FORM(NearZeroMask16, kAVX2);
}
