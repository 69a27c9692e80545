#pragma once

#include "kernels/slot.h"

/// Three nested runs of samples, the outermost first. Fastest when the last step is 1.
struct StridedBlock {
  std::array<uint32_t, 3> fCounts{};
  std::array<int32_t, 3> fSteps{};
};

namespace portable {

/// The largest sample; 0 for an empty block.
uint32_t MaxValue8(const uint8_t* samples, const StridedBlock& block);
uint32_t MaxValue16(const uint16_t* samples, const StridedBlock& block);
uint32_t MaxValue32(const uint32_t* samples, const StridedBlock& block);

/// Adds the area's samples to the counts.
void Histogram16(PlaneView<const uint16_t> src, AreaSize size, std::span<int32_t, 65536> counts);

/// Measures how far each zero sample of `src` lies inside its patch of zeros, up to 255. Further than `border` from the
/// area's edges, the result is then reduced to a flag: 1 for a distance of at most `border`, else 0.
void NearZeroMask16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t border);

/// Whether some position holds a sample other than 0 in both planes.
bool AnyBothNonZero16(PlaneView<const int16_t> a, PlaneView<const int16_t> b, AreaSize size);

}  // namespace portable

struct StatisticsKernels {
  KERNEL_SLOT(30, MaxValue8);
  KERNEL_SLOT(31, MaxValue16);
  KERNEL_SLOT(32, MaxValue32);
  KERNEL_SLOT(126, Histogram16);
  KERNEL_SLOT(240, NearZeroMask16);
  KERNEL_SLOT(241, AnyBothNonZero16);
};

extern const StatisticsKernels& gStatisticsKernels;
