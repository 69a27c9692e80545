#pragma once

#include "foundation/core/point.h"
#include "kernels/levels.h"
#include "kernels/slot.h"

class dng_1d_table;

/// An ellipse at any angle: the places where yy y^2 + xy x y + xx x^2 is below 1.
struct QuadraticForm {
  float fYY = 0;
  float fXY = 0;
  float fXX = 0;
  /// Added to a pixel's row and column, these put the centre at 0.
  float fOffsetY = 0;
  float fOffsetX = 0;
};

// `origin` is the area's first pixel.
namespace portable {

/// 255 inside, 0 outside.
void EllipseMask8(PlaneView<uint8_t> mask, dng_point origin, AreaSize size, const QuadraticForm& form);

/// The table's value at the form's value, and its last from the rim outward. In 16 bits, 32768 stands for 1.
void EllipseFalloff16(PlaneView<uint16_t> dst, dng_point origin, AreaSize size, const QuadraticForm& form,
                      const dng_1d_table& table);
void EllipseFalloff32(PlaneView<float> dst, dng_point origin, AreaSize size, const QuadraticForm& form,
                      const dng_1d_table& table);

/// Scales each pixel's distance from white by the gain that `EllipseFalloff16` gives it, with `gainBits` fraction bits,
/// as `ApplyInverseGain16` does with a plane of those gains, in one pass.
void EllipseInverseGain16(PlaneSet<int16_t, 3> image, dng_point origin, AreaSize size, const QuadraticForm& form,
                          const dng_1d_table& table, uint32_t gainBits);

/// The same from the levels' source to their destination, each in its own form, as copying them and then
/// `EllipseInverseGain16` would give: the first stage after a lent source so spares the copy.
void EllipseInverseGainLevels16(const Levels16& levels, dng_point origin, AreaSize size, const QuadraticForm& form,
                                const dng_1d_table& table, uint32_t gainBits);

/// Blends the source in, with the given opacity at the centre and none at the rim.
void EllipseClone32(StackView<const float> src, StackView<float> dst, dng_point origin, AreaSize size, uint32_t planes,
                    const QuadraticForm& form, float opacity, float feather);

}  // namespace portable

struct EllipseKernels {
  KERNEL_SLOT(242, EllipseMask8);
  KERNEL_SLOT(243, EllipseFalloff16);
  KERNEL_SLOT(244, EllipseFalloff32);
  KERNEL_SLOT_SHARING(245, EllipticalVignetteGain32, EllipseFalloff32);
  KERNEL_SLOT(246, EllipseClone32);
  KERNEL_SLOT(300, EllipseInverseGain16);
  KERNEL_SLOT(320, EllipseInverseGainLevels16);
};

extern const EllipseKernels& gEllipseKernels;
