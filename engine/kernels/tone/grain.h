#pragma once

#include "kernels/level_ramps.h"
#include "kernels/slot.h"

/// Grain is the difference of the first two noise planes, blended by `fMix` toward the third's departure from mid-grey.
struct GrainRecipe {
  float fBandScale = 0;
  float fPlainScale = 0;
  float fMix = 0;
};

// In a grain plane, mid-grey means no change. Each channel receives it weighted by the ramps at its own value.
namespace portable {

void SynthesizeGrain16(PlaneSet<const int16_t, 3> noise, PlaneView<int16_t> grain, AreaSize size, GrainRecipe recipe);

void OverlayGrain16(PlaneSet<int16_t, 3> image, PlaneView<const int16_t> grain, AreaSize size, float amount,
                    LevelRamps ramps);

/// Both in one pass.
void SynthesizeOverlayGrain16(PlaneSet<const int16_t, 3> src, PlaneSet<const int16_t, 3> noise,
                              PlaneSet<int16_t, 3> dst, AreaSize size, float amount, LevelRamps ramps,
                              GrainRecipe recipe);

}  // namespace portable

struct GrainKernels {
  KERNEL_SLOT(259, OverlayGrain16);
  KERNEL_SLOT(260, SynthesizeOverlayGrain16);
  KERNEL_SLOT(261, SynthesizeGrain16);
};

extern const GrainKernels& gGrainKernels;
