#pragma once

#include "kernels/slot.h"

/// Where the samples of an output row come from, in 32.32 fixed point and relative to the source view's first column.
struct ResamplePositions {
  int64_t fStart = 0;
  int64_t fStep = 0;
  /// The whole parts of these are the lowest and the highest index of a first tap. Beyond them the phase is 0.
  int64_t fLow = 0;
  int64_t fHigh = 0;
};

/// A row of `fTaps` weights for each phase, the phase being the top bits of a position's fraction.
/// 16-bit weights are in 2.14 fixed point.
template <typename Weight>
struct PolyphaseWeights {
  static constexpr int kPhaseBits = 7;

  PlaneView<const Weight> fPhases;
  uint32_t fTaps = 0;
};

namespace portable {

/// Halves the area in place with rounded 2 x 2 means; an odd last row or column pairs with itself.
void HalveArea16(StackView<uint16_t> samples, AreaSize srcSize, AreaSize dstSize, uint32_t planes);

/// Resamples every row at the same positions; `size` is the destination's. Only the 16-bit form clamps.
void ResampleRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                    const ResamplePositions& positions, const PolyphaseWeights<int16_t>& weights);
void ResampleRows32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, const ResamplePositions& positions,
                    const PolyphaseWeights<float>& weights);

/// The same for the first row of each of several planes.
void ResamplePlanes16(StackView<const int16_t> src, StackView<int16_t> dst, uint32_t cols, uint32_t planes,
                      const ResamplePositions& positions, const PolyphaseWeights<int16_t>& weights);
void ResamplePlanes32(StackView<const float> src, StackView<float> dst, uint32_t cols, uint32_t planes,
                      const ResamplePositions& positions, const PolyphaseWeights<float>& weights);

/// One row as the weighted sum of the source's first rows; rows of weight 0 are not read. 16-bit weights are 2.14.
void FilterColumns16(PlaneView<const int16_t> src, int16_t* dst, uint32_t cols, std::span<const int16_t> weights);
void FilterColumns32(PlaneView<const float> src, float* dst, uint32_t cols, std::span<const float> weights);

/// Takes the sample at the whole part of each position, in either 16-bit form.
void ZoomRowsNearest16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                       const ResamplePositions& positions);

void Transpose16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize srcSize);
void Transpose32(PlaneView<const float> src, PlaneView<float> dst, AreaSize srcSize);

}  // namespace portable

struct ResampleKernels {
  KERNEL_SLOT(60, HalveArea16);
  KERNEL_SLOT(61, ResampleRows16);
  KERNEL_SLOT(62, FilterColumns16);
  KERNEL_SLOT(63, ResampleRows32);
  KERNEL_SLOT(64, FilterColumns32);
  KERNEL_SLOT(65, ZoomRowsNearest16);
  KERNEL_SLOT(71, Transpose16);
  KERNEL_SLOT(72, Transpose32);
  KERNEL_SLOT(74, ResamplePlanes16);
  KERNEL_SLOT(75, ResamplePlanes32);
};

extern const ResampleKernels& gResampleKernels;
