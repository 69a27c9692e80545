#pragma once

#include "kernels/slot.h"

// Each blends a processed plane, in place, back toward its `base`.
namespace portable {

/// A fraction of 1 keeps the plane and 0 gives the base.
void BlendFraction16(PlaneView<const int16_t> base, PlaneView<int16_t> plane, AreaSize size, float fraction);
void BlendFraction32(PlaneView<const float> base, PlaneView<float> plane, AreaSize size, float fraction);

/// The fraction is 0 at a control of -1, `amount` at 0, and 1 at 1. The 16-bit control is 2.14 and not limited;
/// the float control is rolled off first.
void BlendByControl16(PlaneView<const int16_t> base, PlaneView<const int16_t> control, PlaneView<int16_t> plane,
                      AreaSize size, float amount);
void BlendByControl32(PlaneView<const float> base, PlaneView<const float> control, PlaneView<float> plane,
                      AreaSize size, float amount);

/// Rolls local amounts off into -1..1, spread over the whole 16-bit range: the control of `BlendByControl16`.
void EncodeRolloffMask16(PlaneView<const float> amounts, PlaneView<int16_t> control, AreaSize size);

/// The codes 0 to 4 give the fractions 0, 1/8, 1/4, 1/2 and 7/8; any other keeps the plane. In floats, 0 gives the
/// base whatever the plane holds, and 1/2 the mean of the two.
void BlendByCode16(PlaneView<const int16_t> base, PlaneView<const int16_t> codes, PlaneView<int16_t> plane,
                   AreaSize size);
void BlendByCode32(PlaneView<const float> base, PlaneView<const int16_t> codes, PlaneView<float> plane, AreaSize size);

}  // namespace portable

struct BlendKernels {
  KERNEL_SLOT(192, BlendFraction16);
  KERNEL_SLOT(193, BlendFraction32);
  KERNEL_SLOT(194, BlendByControl16);
  KERNEL_SLOT(195, BlendByControl32);
  KERNEL_SLOT(196, EncodeRolloffMask16);
  KERNEL_SLOT(205, BlendByCode16);
  KERNEL_SLOT(206, BlendByCode32);
};

extern const BlendKernels& gBlendKernels;
