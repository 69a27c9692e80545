#pragma once

#include "kernels/curve_view.h"
#include "kernels/levels.h"
#include "kernels/slot.h"

// Colours in hue form are the planes minimum, maximum, hue and, where there are four, chroma. Hue runs from 0 to 6:
// red, yellow, green, cyan, blue, magenta. Results are not clamped unless a comment says so.

/// Curves over the hues 0 to 6. The first gives the new hue; the others give amounts, 0 meaning no change.
struct HueTables {
  CurveView fHue;
  CurveView fSaturation;
  CurveView fLightness;
};

/// Per-pixel amounts. A null plane counts as 0.
struct LocalToneAmounts {
  /// A unit is four stops.
  PlaneView<const float> fExposure;
  PlaneView<const float> fContrast;
  /// The value, strictly between 0 and 1, that contrast leaves in place.
  float fPivot = 0.5f;
};

namespace portable {

void RGBToHueMinMax32(PlaneSet<const float, 3> rgb, PlaneSet<float, 4> hueForm, AreaSize size);

/// Accepts hues up to 18.
void HueMinMaxToRGB32(PlaneSet<const float, 3> hueForm, PlaneSet<float, 3> rgb, AreaSize size);

/// Leaves grey pixels, and the chroma plane, alone.
void AdjustHSLByHue32(PlaneSet<float, 4> hueForm, AreaSize size, const HueTables& tables);

/// The same with local exposure, contrast and saturation; `saturation` may be null.
void AdjustHSLByHueLocal32(PlaneSet<float, 4> hueForm, AreaSize size, const HueTables& tables,
                           const LocalToneAmounts& local, PlaneView<const float> saturation);

void AdjustExposureContrastLocal32(PlaneView<float> plane, AreaSize size, const LocalToneAmounts& local);

/// Positive vibrance, which treats skin tones apart.
void HSLTunerHueWeighted32(PlaneSet<float, 3> hueForm, AreaSize size, float amount);

/// Negative vibrance, on the minimum and maximum planes.
void HSLTunerPair32(PlaneSet<float, 2> hueForm, AreaSize size, float amount);

/// Vibrance of either sign on colours, in place: the same results as the hue form, the tuner above and the way back.
void HSLTunerRGB32(PlaneSet<float, 3> rgb, AreaSize size, float amount);
/// The same on 16-bit levels.
void HSLTunerRGB16(const Levels16& levels, AreaSize size, float amount);

/// Grey within 0..1. A hue's weight picks the minimum at 0 and the maximum at 1, and darkens further below 0.
/// `gray` may be one of the colour planes.
void HueWeightedGray32(PlaneSet<const float, 3> rgb, PlaneView<float> gray, AreaSize size, CurveView weights);

/// Bends the channels toward yellow and toward green by per-pixel amounts; black and white stay.
void LocalColorToning32(PlaneSet<float, 3> rgb, AreaSize size, PlaneView<const float> blueYellow,
                        PlaneView<const float> magentaGreen);

}  // namespace portable

struct HueKernels {
  KERNEL_SLOT(112, RGBToHueMinMax32);
  KERNEL_SLOT(113, HueMinMaxToRGB32);
  KERNEL_SLOT(114, AdjustHSLByHue32);
  KERNEL_SLOT(115, HSLTunerHueWeighted32);
  KERNEL_SLOT(116, HSLTunerPair32);
  KERNEL_SLOT(117, HSLTunerRGB32);
  KERNEL_SLOT(275, HSLTunerRGB16);
  KERNEL_SLOT(118, HueWeightedGray32);
  KERNEL_SLOT(153, AdjustHSLByHueLocal32);
  KERNEL_SLOT(154, AdjustExposureContrastLocal32);
  KERNEL_SLOT(171, LocalColorToning32);
};

extern const HueKernels& gHueKernels;
