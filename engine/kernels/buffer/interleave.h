#pragma once

#include "kernels/slot.h"

// One row of `count` pixels, between a row per plane and one row of whole pixels.
namespace portable {

void Interleave3x8(std::array<const uint8_t*, 3> planes, uint8_t* pixels, uint32_t count);
void Interleave3x16(std::array<const uint16_t*, 3> planes, uint16_t* pixels, uint32_t count);
void Interleave4x16(std::array<const uint16_t*, 4> planes, uint16_t* pixels, uint32_t count);
void Deinterleave3x8(const uint8_t* pixels, std::array<uint8_t*, 3> planes, uint32_t count);
void Deinterleave3x16(const uint16_t* pixels, std::array<uint16_t*, 3> planes, uint32_t count);

/// The high bytes of red, green and blue levels as pixels of blue, green, red and an opaque alpha. `flip` is 0x8000
/// for signed samples, which it turns into levels, and 0 for levels. The rows are taken by reference: passed by value,
/// the three pointers were copied with wider loads than the stores that had just written them, and such a load waits
/// for every store before it, the pixels of the row before among them, on their way to memory.
void PackBGRA16(const std::array<const uint16_t*, 3>& rgb, uint16_t flip, uint8_t* pixels, uint32_t count);
/// The same pixels, with each level's byte taken from `bytes`, 65536 entries indexed by the level, in place of its high
/// byte.
void PackBGRA16Mapped(const std::array<const uint16_t*, 3>& rgb, uint16_t flip, const uint8_t* bytes, uint8_t* pixels,
                      uint32_t count);

}  // namespace portable

struct InterleaveKernels {
  KERNEL_SLOT(66, Interleave3x8);
  KERNEL_SLOT(67, Interleave3x16);
  KERNEL_SLOT(68, Interleave4x16);
  KERNEL_SLOT(69, Deinterleave3x8);
  KERNEL_SLOT(70, Deinterleave3x16);
  KERNEL_SLOT(267, PackBGRA16);
  KERNEL_SLOT(269, PackBGRA16Mapped);
};

extern const InterleaveKernels& gInterleaveKernels;
