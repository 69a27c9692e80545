#pragma once

#include "foundation/core/point.h"
#include "kernels/slot.h"

class dng_1d_table;
class dng_matrix;

/// A rounded rectangle around the middle of the frame.
struct RectangularVignette {
  /// Its first two rows take a pixel centre (row, column, 1) to the frame's coordinates, 0 to 1 on both axes.
  const dng_matrix& fToFrame;
  double fAspect;
  /// From -1 to 0, which is round.
  double fRoundness;
  /// The gain over the squared distance: 0.5 at the middle of an edge, 1 at a corner.
  const dng_1d_table& fGain;
};

/// Moves a pixel's gain toward 1 by up to `fAmount`, as its largest channel rises from 18 % of `fLevel` to all of it.
struct HighlightProtection {
  float fAmount = 0;
  float fLevel = 1;
};

// In a 16-bit gain plane 32768 stands for 1, unless the kernel takes a number of fraction bits.
namespace portable {

/// Scales the distance from `level`. `clamp` limits the results to 1.
void ApplyGainAroundLevel32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size, double level,
                            bool clamp);

/// Scale the distance from white.
void ApplyInverseGain16(PlaneSet<int16_t, 3> image, PlaneView<const uint16_t> gain, AreaSize size, uint32_t gainBits);
void ApplyInverseGain32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size);

void ApplyHighlightProtectedGain16(PlaneSet<int16_t, 3> image, PlaneView<const uint16_t> gain, AreaSize size,
                                   HighlightProtection protection);
void ApplyHighlightProtectedGain32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size,
                                   HighlightProtection protection);

/// Fill the gain plane of the area whose first pixel is `origin`. The 16-bit form saturates.
void RectangularVignetteGain16(PlaneView<uint16_t> gain, dng_point origin, AreaSize size,
                               const RectangularVignette& shape);
void RectangularVignetteGain32(PlaneView<float> gain, dng_point origin, AreaSize size,
                               const RectangularVignette& shape);

}  // namespace portable

struct VignetteKernels {
  KERNEL_SLOT(101, ApplyGainAroundLevel32);
  KERNEL_SLOT(102, ApplyInverseGain16);
  KERNEL_SLOT(103, ApplyInverseGain32);
  KERNEL_SLOT(104, ApplyHighlightProtectedGain16);
  KERNEL_SLOT(105, ApplyHighlightProtectedGain32);
  KERNEL_SLOT(247, RectangularVignetteGain16);
  KERNEL_SLOT(248, RectangularVignetteGain32);
};

extern const VignetteKernels& gVignetteKernels;
