#pragma once

#include "kernels/slot.h"

/// Paint moves a mask toward `fTarget`, by `fAmount` of the way where it is at full strength.
struct MaskPaint {
  float fTarget = 1;
  float fAmount = 1;
};

/// An upright ellipse, in pixels.
struct EllipseFrame {
  float fRadiusY = 1;
  float fRadiusX = 1;
  /// The area's first sample, less the ellipse's centre.
  float fStartY = 0;
  float fStartX = 0;
};

/// Confines paint to colours whose scaled distance from a centre is below 1.
struct ColorLimit {
  /// The second and the third plane may be null, and are then not tested.
  PlaneSet<const float, 3> fColors;
  std::array<float, 3> fCentre{};
  std::array<float, 3> fScale{};
};

/// A value at the area's first sample, its changes to the next column and row, and its bounds.
struct LinearRamp {
  double fStart = 0;
  double fPerCol = 0;
  double fPerRow = 0;
  double fMin = 0;
  double fMax = 1;
};

namespace portable {

/// A dab that is full at the centre and ends at the rim; a hardness of 1 gives it a flat top.
void RadialFeatherMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float hardness);

/// A dab with the profile (1 - r^(2 inner))^outer.
void RadialPowerMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float innerExponent,
                       float outerExponent);

/// The first kind of dab, weakened as colours depart from the limit's centre.
void RangeBrushMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float hardness,
                      const ColorLimit& limit);

/// Moves `dst` toward 1, or for a negative amount toward -1, by the amount's size times the coverage.
void MaskAddBlend32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, float amount);

/// Paint through a plane of coverage: either way, only upward, or only downward.
void MaskBlendToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint);
void MaskRaiseToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint);
void MaskLowerToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint);

/// Fills with 1 - (1 - v^2)^2 of the ramp's value v, limited to its bounds; a value that is not a number takes the
/// upper.
void SmoothRampFill32(PlaneView<float> mask, AreaSize size, const LinearRamp& ramp);

}  // namespace portable

struct PaintKernels {
  KERNEL_SLOT(155, RadialFeatherMask32);
  KERNEL_SLOT(156, RadialPowerMask32);
  KERNEL_SLOT(157, RangeBrushMask32);
  KERNEL_SLOT(158, MaskAddBlend32);
  KERNEL_SLOT(159, MaskBlendToward32);
  KERNEL_SLOT(160, MaskRaiseToward32);
  KERNEL_SLOT(161, MaskLowerToward32);
  KERNEL_SLOT(162, SmoothRampFill32);
};

extern const PaintKernels& gPaintKernels;
