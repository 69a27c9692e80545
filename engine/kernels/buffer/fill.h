#pragma once

#include "kernels/slot.h"

namespace portable {

void FillBytes(std::span<uint8_t> dst, uint8_t value);
void Fill16(std::span<uint16_t> dst, uint16_t value);
void Fill32(std::span<uint32_t> dst, uint32_t value);

/// Whether every sample has exactly these bits; true for an empty area. The 32-bit form also serves floats.
bool AreaIsConstant8(PlaneView<const uint8_t> src, AreaSize size, uint8_t value);
bool AllEqual16(PlaneView<const uint16_t> src, AreaSize size, uint16_t value);
bool AreaIsConstant32(PlaneView<const uint32_t> src, AreaSize size, uint32_t value);

}  // namespace portable

struct FillKernels {
  KERNEL_SLOT(249, FillBytes);
  KERNEL_SLOT(250, Fill16);
  KERNEL_SLOT(251, Fill32);
  KERNEL_SLOT(252, AreaIsConstant8);
  KERNEL_SLOT(253, AllEqual16);
  KERNEL_SLOT(254, AreaIsConstant32);
};

extern const FillKernels& gFillKernels;
