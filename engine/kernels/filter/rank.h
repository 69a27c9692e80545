#pragma once

#include "kernels/slot.h"

constexpr uint32_t kMaxMedianRadius = 15;

// The filters take 2 x radius + 1 samples. The source needs that margin in the direction of the filter and must not
// overlap the destination.
namespace portable {

void MinFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);
void MaxFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);
void MinFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);
void MaxFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);

/// A radius above `kMaxMedianRadius` counts as that.
void MedianFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);
void MedianFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);

/// The smaller or larger of each sample of `dst` and that of `src`.
void MinInPlace16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size);
void MaxInPlace16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size);

/// Holds each filtered sample within `limit` of the unfiltered one.
void LimitChange16(PlaneView<const int16_t> unfiltered, PlaneView<int16_t> filtered, AreaSize size, int32_t limit);

/// Clips each sample of a row between the values `rank` places from either end of its sorted 3 x 3 block. The rank is
/// in 8.8 fixed point, so 1024 gives the median; with 0 or more than 1024 nothing is written.
void RankClip3x3Row16(RowWindow<int16_t, 3> src, int16_t* dst, uint32_t count, uint32_t rank);
void RankClip3x3Row32(RowWindow<float, 3> src, float* dst, uint32_t count, uint32_t rank);

}  // namespace portable

struct RankKernels {
  KERNEL_SLOT(36, MedianFilterRows16);
  KERNEL_SLOT(37, MedianFilterColumns16);
  KERNEL_SLOT(38, LimitChange16);
  KERNEL_SLOT(106, MinFilterRows16);
  KERNEL_SLOT(107, MaxFilterRows16);
  KERNEL_SLOT(108, MinFilterColumns16);
  KERNEL_SLOT(109, MaxFilterColumns16);
  KERNEL_SLOT(110, MinInPlace16);
  KERNEL_SLOT(111, MaxInPlace16);
  KERNEL_SLOT(140, RankClip3x3Row16);
  KERNEL_SLOT(141, RankClip3x3Row32);
};

extern const RankKernels& gRankKernels;

uint16_t Median9_16(const std::array<uint16_t, 9>& levels);

/// The mean of the middle two, rounded up.
uint16_t Median6_16(const std::array<uint16_t, 6>& levels);
