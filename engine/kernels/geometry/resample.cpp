/*
 * Samples are resampled here along rows, across planes and down columns, and planes are halved or
 * transposed. The row and plane forms share `Resample`, which picks a loop for the tap count; that
 * loop uses `Locate` to turn each output column into a first source column and a row of weights.
 * The work goes in runs of columns whose places and sums fit in local arrays. Weighted sums are
 * kept in `SumOf<T>` and become samples only at the end, through `FromWeightedSum`.
 */
#include "kernels/geometry/resample.h"

#include "kernels/support/dot_product.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

constexpr int kFractionBits = 32;

struct FirstTap {
  Index fIndex;
  Index fPhase;
};

// The shift rounds towards minus infinity, so negative positions work as well, and the top 7 bits
// of the fraction are the phase. A position of 2.75 gives index 2 and phase 0.75 * 128 = 96. An
// index equal to the highest one keeps its phase; only those beyond it lose theirs.
FirstTap Locate(const ResamplePositions& positions, Index column) {
  const int64_t position = positions.fStart + column * positions.fStep;
  const Index index = position >> kFractionBits;
  const Index low = positions.fLow >> kFractionBits;
  const Index high = positions.fHigh >> kFractionBits;
  if (index < low) return {low, 0};
  if (index > high) return {high, 0};
  return {index, static_cast<uint32_t>(position) >> (kFractionBits - PolyphaseWeights<float>::kPhaseBits)};
}

/// `kTaps` is 0 for a count that is known only at run time.
template <Index kTaps, typename T>
void ResampleWithTaps(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, const ResamplePositions& positions,
                      PolyphaseWeights<T> weights) {
  // A constant count fixes the length of the dot product at compile time; the switch in `Resample`
  // must pass a `kTaps` equal to `fTaps`.
  const Index taps = kTaps ? kTaps : weights.fTaps;
  ForEachRun(size.fCols, [&](Index left, Index count) {
    Run<Index> firstTaps;
    Run<const T*> phases;
    // The places depend on the column alone, so they are found once for a run and serve all the
    // rows below.
    for (Index x = 0; x < count; ++x) {
      const FirstTap tap = Locate(positions, left + x);
      firstTaps[x] = tap.fIndex;
      phases[x] = weights.fPhases.Row(tap.fPhase);
    }
    for (Index y = 0; y < size.fRows; ++y) {
      Run<SumOf<T>> sums;
      for (Index x = 0; x < count; ++x) sums[x] = DotProduct(&src(y, firstTaps[x]), phases[x], taps);
      ForEachColumn(count, [&, to = &dst(y, left)](Index x) { to[x] = FromWeightedSum(sums[x]); });
    }
  });
}

template <typename T>
void Resample(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, const ResamplePositions& positions,
              const PolyphaseWeights<T>& weights) {
  switch (weights.fTaps) {
    case 4: return ResampleWithTaps<4>(src, dst, size, positions, weights);
    case 6: return ResampleWithTaps<6>(src, dst, size, positions, weights);
    case 8: return ResampleWithTaps<8>(src, dst, size, positions, weights);
    case 12: return ResampleWithTaps<12>(src, dst, size, positions, weights);
    case 16: return ResampleWithTaps<16>(src, dst, size, positions, weights);
    default: return ResampleWithTaps<0>(src, dst, size, positions, weights);
  }
}

/// The first rows of the planes, as the rows of one plane.
template <typename T>
PlaneView<T> FirstRows(StackView<T> planes) {
  // The step between planes becomes the step between rows, so row k of the result is row 0 of
  // plane k.
  return {planes.fData, planes.fPlaneStep};
}

// Adds up one source row at a time over the whole run, so memory is read along the rows. With no
// weights, the output is what a sum of 0 converts to.
template <typename T>
void FilterColumns(PlaneView<const T> src, T* dst, Index cols, std::span<const T> weights) {
  ForEachRun(cols, [&](Index left, Index count) {
    Run<SumOf<T>> sums;
    ForEachColumn(count, [&](Index x) { sums[x] = 0; });
    for (Index tap = 0; tap < std::ssize(weights); ++tap) {
      const T weight = weights[tap];
      // Besides saving the reads, this keeps an infinity or a NaN in an unused float row from
      // spoiling the sum.
      if (weight == 0) continue;
      ForEachColumn(count, [&sums, weight, row = &src(tap, left)](Index x) { sums[x] += weight * row[x]; });
    }
    ForEachColumn(count, [&sums, to = dst + left](Index x) { to[x] = FromWeightedSum(sums[x]); });
  });
}

/// Takes a band of source rows at a time, so that each destination row receives a whole vector.
template <typename T>
void Transpose(PlaneView<const T> src, PlaneView<T> dst, AreaSize size) {
  // Eight 16-bit samples or four floats. With ten 16-bit rows, the band covers rows 0 to 7 and the
  // last loop takes rows 8 and 9.
  constexpr Index kBand = 16 / sizeof(T);
  Index top = 0;
  for (; top + kBand <= size.fRows; top += kBand) {
    for (Index x = 0; x < size.fCols; ++x) {
      std::array<T, kBand> column;
      Unrolled<kBand>([&](Index k) { column[k] = src(top + k, x); });
      Unrolled<kBand>([&](Index k) { dst(x, top + k) = column[k]; });
    }
  }
  for (; top < size.fRows; ++top) {
    for (Index x = 0; x < size.fCols; ++x) dst(x, top) = src(top, x);
  }
}

}  // namespace

// Works in place because reads stay ahead of writes: output row y comes from rows 2y and 2y + 1,
// and in row 0 output x is stored after columns 2x and 2x + 1 are read. Rows and columns must
// therefore be taken in ascending order.
void HalveArea16(StackView<uint16_t> samples, AreaSize srcSize, AreaSize dstSize, uint32_t planes) {
  if (srcSize.fRows == 0 || srcSize.fCols == 0) return;
  const Index pairs = Min(srcSize.fCols / 2, dstSize.fCols);
  const Index lastCol = srcSize.fCols - 1;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (Index y = 0; y < dstSize.fRows; ++y) {
      const uint16_t* upper = samples[plane].Row(2 * y);
      // With five source rows, output row 2 takes row 4 as both its upper and its lower row.
      const uint16_t* lower = samples[plane].Row(Min<Index>(2 * y + 1, srcSize.fRows - 1));
      uint16_t* to = samples[plane].Row(y);
      for (Index x = 0; x < pairs; ++x) {
        to[x] = RoundShift(upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1], 2);
      }
      // Counting the last column twice would give (2a + 2b) / 4, which is (a + b) / 2, hence two
      // samples and a shift of 1. At most one column is added past the pairs.
      if (pairs < dstSize.fCols) to[pairs] = RoundShift(upper[lastCol] + lower[lastCol], 1);
    }
  }
}

void ResampleRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                    const ResamplePositions& positions, const PolyphaseWeights<int16_t>& weights) {
  Resample(src, dst, size, positions, weights);
}

void ResampleRows32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, const ResamplePositions& positions,
                    const PolyphaseWeights<float>& weights) {
  Resample(src, dst, size, positions, weights);
}

void ResamplePlanes16(StackView<const int16_t> src, StackView<int16_t> dst, uint32_t cols, uint32_t planes,
                      const ResamplePositions& positions, const PolyphaseWeights<int16_t>& weights) {
  // Each plane counts as one row of the destination, so the places are found once for all the
  // planes.
  Resample(FirstRows(src), FirstRows(dst), {planes, cols}, positions, weights);
}

void ResamplePlanes32(StackView<const float> src, StackView<float> dst, uint32_t cols, uint32_t planes,
                      const ResamplePositions& positions, const PolyphaseWeights<float>& weights) {
  Resample(FirstRows(src), FirstRows(dst), {planes, cols}, positions, weights);
}

void FilterColumns16(PlaneView<const int16_t> src, int16_t* dst, uint32_t cols, std::span<const int16_t> weights) {
  FilterColumns(src, dst, cols, weights);
}

void FilterColumns32(PlaneView<const float> src, float* dst, uint32_t cols, std::span<const float> weights) {
  FilterColumns(src, dst, cols, weights);
}

// Shares the limits of `Locate` but drops the phase: a position of 2.9 reads column 2, unless
// `fStart` already includes a half.
void ZoomRowsNearest16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                       const ResamplePositions& positions) {
  ForEachRun(size.fCols, [&](Index left, Index count) {
    Run<Index> columns;
    for (Index x = 0; x < count; ++x) columns[x] = Locate(positions, left + x).fIndex;
    for (Index y = 0; y < size.fRows; ++y) {
      for (Index x = 0; x < count; ++x) dst(y, left + x) = src(y, columns[x]);
    }
  });
}

void Transpose16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize srcSize) {
  Transpose(src, dst, srcSize);
}

void Transpose32(PlaneView<const float> src, PlaneView<float> dst, AreaSize srcSize) { Transpose(src, dst, srcSize); }

}  // namespace KERNEL_NAMESPACE

// `ZoomRowsNearest16`, `ResamplePlanes32` and the two transposes are not in this list.
KERNEL_FORMS(ResampleKernels) {
  KERNEL_FORM(ResampleRows16, kAVX, kAVX2);
  KERNEL_FORM(FilterColumns16, kAVX, kAVX2);
  KERNEL_FORM(FilterColumns32, kAVX);
  KERNEL_FORM(HalveArea16, kAVX2);
  KERNEL_FORM(ResampleRows32, kAVX2);
  KERNEL_FORM(ResamplePlanes16, kAVX2);
}
