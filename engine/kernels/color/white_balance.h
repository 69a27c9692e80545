#pragma once

#include "kernels/slot.h"

template <size_t kPlanes>
using ChannelSums = std::array<uint64_t, kPlanes>;

// Sums of each channel, for the automatic white balance, over the pixels whose channels are all below `limit`.
namespace portable {

ChannelSums<3> SumUnclipped16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit);
ChannelSums<4> SumUnclipped4Planes16(PlaneSet<const uint16_t, 4> src, AreaSize size, uint32_t limit);

/// Weights each pixel by its smallest channel.
ChannelSums<3> SumUnclippedMinWeighted16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit);

// The rest also leave out pixels with a channel at level 0 or 1.

/// Weights each pixel, up to 65536, by how bright and neutral it is. `scale` takes levels to linear ProPhoto in 0..1.
ChannelSums<3> SumUnclippedNeutralWeighted16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit,
                                             float scale);

/// Weights each pixel by the smallest channel of a second image.
ChannelSums<3> SumUnclippedMaskWeighted16(PlaneSet<const uint16_t, 3> src, PlaneSet<const uint16_t, 3> weights,
                                          AreaSize size, uint32_t limit);
ChannelSums<4> SumUnclippedMaskWeighted4Planes16(PlaneSet<const uint16_t, 4> src, PlaneSet<const uint16_t, 3> weights,
                                                 AreaSize size, uint32_t limit);

}  // namespace portable

struct WhiteBalanceKernels {
  KERNEL_SLOT(76, SumUnclipped16);
  KERNEL_SLOT(77, SumUnclippedMinWeighted16);
  KERNEL_SLOT(78, SumUnclippedNeutralWeighted16);
  KERNEL_SLOT(79, SumUnclipped4Planes16);
  KERNEL_SLOT(80, SumUnclippedMaskWeighted16);
  KERNEL_SLOT(81, SumUnclippedMaskWeighted4Planes16);
};

extern const WhiteBalanceKernels& gWhiteBalanceKernels;
