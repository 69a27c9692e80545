#pragma once

#include "foundation/color/nonlinear.h"
#include "kernels/support/level.h"
#include "kernels/support/scalar.h"

// The square-root encoding, in which detail is measured. Four square roots at a time cost less than four reads of
// the 65536-entry table, and give the same values.
namespace KERNEL_NAMESPACE {

inline float ToPerceptual(int16_t sample) { return Min(EncodeNonlinear(ToUnit(sample)), 1.0f); }

/// The linear value; `perceptual` is held within 0..1.
inline float FromPerceptual(float perceptual) { return DecodeNonlinear(Clamp01(perceptual)); }

}  // namespace KERNEL_NAMESPACE
