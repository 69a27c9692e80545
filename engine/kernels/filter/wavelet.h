#pragma once

#include "kernels/slot.h"

// One level of the 5/3 lifting wavelet, in place. A transformed line holds its low band and then its high band; the
// last sample of a line of odd length is left alone. `scratch` holds at least a row.
namespace portable {

void WaveletForwardRows32(PlaneView<float> plane, AreaSize size, std::span<float> scratch);
void WaveletForwardColumns32(PlaneView<float> plane, AreaSize size);
void WaveletInverseColumns32(PlaneView<float> plane, AreaSize size);

/// `clamp` limits the results to 0..1.
void WaveletInverseRows32(PlaneView<float> plane, AreaSize size, std::span<float> scratch, bool clamp);

}  // namespace portable

struct WaveletKernels {
  KERNEL_SLOT(136, WaveletForwardRows32);
  KERNEL_SLOT(137, WaveletForwardColumns32);
  KERNEL_SLOT(138, WaveletInverseColumns32);
  KERNEL_SLOT(139, WaveletInverseRows32);
};

extern const WaveletKernels& gWaveletKernels;
