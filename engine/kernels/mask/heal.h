#pragma once

#include "kernels/slot.h"

// A mask byte other than 0 is set. The relaxation steps copy the source where it is clear, and need a destination
// elsewhere.
namespace portable {

void MaskedCopy32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask, AreaSize size);

/// Multiplies the plane by `target` over `reference`, within 0..1 and gently where the reference is very dark.
void RatioTransfer32(PlaneView<const float> target, PlaneView<const float> reference, PlaneView<float> plane,
                     AreaSize size);

/// A step toward a harmonic surface: the mean of the four diagonal neighbours.
void DiagonalMeanMasked32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask,
                          AreaSize size);

/// A damped step toward a biharmonic surface. The source needs a margin of 2.
void BiharmonicStep32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size);
void BiharmonicStepMasked32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask,
                            AreaSize size);

}  // namespace portable

struct HealKernels {
  KERNEL_SLOT(127, MaskedCopy32);
  KERNEL_SLOT(128, RatioTransfer32);
  KERNEL_SLOT(129, BiharmonicStep32);
  KERNEL_SLOT(130, DiagonalMeanMasked32);
  KERNEL_SLOT(131, BiharmonicStepMasked32);
};

extern const HealKernels& gHealKernels;
