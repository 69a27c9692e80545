#pragma once

#include "kernels/slot.h"

// Symmetric taps are given as the centre tap followed by one tap for each distance, so the radius is one less than
// their number. The source needs that margin along the direction of the filter and must not overlap the destination.
namespace portable {

/// The taps are 2.14 and the results are not clamped, so the taps must not be negative and must sum to 1.
void ConvolveRowsSymmetric16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                             std::span<const int16_t> taps);
void ConvolveColumnsSymmetric16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                                std::span<const int16_t> taps);

/// With a mask (else pass `{}`), samples where it is at most 0.001 are copied instead of filtered.
void ConvolveRowsSymmetric32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                             std::span<const float> taps, PlaneView<const float> mask);

/// With a mask (else pass `{}`), the result is blended into the destination by the mask, capped at 1; where it is at
/// most 0.001 the destination stays as it is.
void ConvolveColumnsSymmetric32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                                std::span<const float> taps, PlaneView<const float> mask);

/// Filters across the planes; the first and the last plane repeat, so no margin is needed.
void ConvolvePlanesSymmetricClamped32(StackView<const float> src, StackView<float> dst, AreaSize size, uint32_t planes,
                                      std::span<const float> taps);

/// One row with the taps (w, 1 - 2w, w).
void Smooth3Row32(const float* src, float* dst, uint32_t count, float w);
void Smooth3Column32(PlaneView<const float> src, float* dst, uint32_t count, float w);

/// One row with any three taps, left to right or top to bottom.
void ThreeTapRow32(const float* src, float* dst, uint32_t count, std::array<float, 3> taps);
void ThreeTapColumn32(PlaneView<const float> src, float* dst, uint32_t count, std::array<float, 3> taps);

}  // namespace portable

struct ConvolutionKernels {
  KERNEL_SLOT(98, ConvolveRowsSymmetric16);
  KERNEL_SLOT(99, ConvolveColumnsSymmetric16);
  KERNEL_SLOT(121, ConvolveRowsSymmetric32);
  KERNEL_SLOT(122, ConvolveColumnsSymmetric32);
  KERNEL_SLOT(123, ConvolvePlanesSymmetricClamped32);
  KERNEL_SLOT(143, Smooth3Row32);
  KERNEL_SLOT(144, Smooth3Column32);
  KERNEL_SLOT(225, ThreeTapRow32);
  KERNEL_SLOT(226, ThreeTapColumn32);
};

extern const ConvolutionKernels& gConvolutionKernels;
