#pragma once

// Routines that change samples in place, and the radial mask that vignette correction applies with them.

#include <cstdint>
#include <span>

#include "foundation/core/byte_order.h"
#include "foundation/image/area_kernels.h"
#include "foundation/image/plane_view.h"

/// Where the samples of an area lie relative to a centre. The unit radius is 2^32.
struct RadialGrid {
  int64_t offsetV = 0;
  int64_t offsetH = 0;
  int64_t stepV = 0;
  int64_t stepH = 0;
};

namespace reference {

template <typename Sample>
void ByteSwapAll(std::span<Sample> samples) {
  for (Sample& sample : samples) sample = ByteSwap(sample);
}

/// The table has 2^tableBits + 1 entries, for squared radii from 0 to 1; its last also serves further out.
void RadialMask16(PlaneView<uint16_t> mask, AreaSize size, const RadialGrid& grid, uint32_t tableBits,
                  const uint16_t* table);

/// Multiplies by a mask in which 2^maskBits stands for 1, clipping at white.
void ApplyMask16(StackView<int16_t> image, PlaneView<const uint16_t> mask, AreaSize size, uint32_t planes,
                 uint32_t maskBits);
/// Scales about the black level, which is given in 16-bit levels.
void ApplyMask32(StackView<float> image, PlaneView<const uint16_t> mask, AreaSize size, uint32_t planes,
                 uint32_t maskBits, uint16_t blackLevel);

/// The table has 65536 entries.
void RemapArea16(SampleArea<uint16_t> area, const AreaCounts& counts, const uint16_t* table);

/// c0 + sign(x) (c1 |x| + c2 |x|^2 + ...), held within -1..1, of every pitch.v-th row and pitch.h-th column, with x
/// measured from the black level. There is at least one coefficient.
void PolynomialArea32(PlaneView<float> plane, AreaSize size, dng_point pitch, std::span<const float> coefficients,
                      uint16_t blackLevel);

}  // namespace reference
