#pragma once

#include "kernels/slot.h"

// Running sums over 2 x radius + 1 samples, whose cost does not grow with the radius. The source needs that margin in
// the direction of the filter and must not overlap the destination.
namespace portable {

/// The weight is rounded to 2.14, so a constant may change by a few levels.
void BoxMeanRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);
void BoxMeanColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius);

/// These sum in double precision, so that rounding does not build up along the line.
void BoxSumRows3Planes32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size, uint32_t radius);
void BoxSumColumns3Planes32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size, uint32_t radius);

void BoxSumRows32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t radius);
void BoxSumColumnsScaled32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t radius,
                           float scale);

}  // namespace portable

struct BoxKernels {
  KERNEL_SLOT(234, BoxMeanRows16);
  KERNEL_SLOT(235, BoxMeanColumns16);
  KERNEL_SLOT(236, BoxSumRows3Planes32);
  KERNEL_SLOT(237, BoxSumColumns3Planes32);
  KERNEL_SLOT(238, BoxSumRows32);
  KERNEL_SLOT(239, BoxSumColumnsScaled32);
};

extern const BoxKernels& gBoxKernels;
