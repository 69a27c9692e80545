#pragma once

#include "kernels/slot.h"

// Each destination sample is the mean of a `block` of source samples; `size` is the destination's.
// The 16-bit forms round halves up.
namespace portable {

void DownsampleBox16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, AreaSize block);
void BoxDownsample16(PlaneView<const uint16_t> src, PlaneView<uint16_t> dst, AreaSize size, AreaSize block);
void DownsampleBox32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, AreaSize block);

}  // namespace portable

struct DownsampleKernels {
  KERNEL_SLOT(57, DownsampleBox16);
  KERNEL_SLOT(58, BoxDownsample16);
  KERNEL_SLOT(59, DownsampleBox32);
};

extern const DownsampleKernels& gDownsampleKernels;
