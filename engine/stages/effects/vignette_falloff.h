#pragma once

#include "foundation/geometry/ellipse.h"
#include "foundation/math/function_1d.h"

// Gains over the squared distance from the centre, which is 1 in the corners.

/// Rises from 1 to a gain of so many stops, or falls for a negative number; later, the higher the midpoint (0..1).
class zv_vignette_function final : public dng_1d_function {
 public:
  zv_vignette_function(double stops, double midpoint);
  double Evaluate(double x) const override;

 private:
  double fExponent;
  double fStrength;
  bool fInverted;
};

struct zv_vignette_falloff {
  double fAmount = 0;  ///< -1..1; the others are 0..1.
  double fMidpoint = 0.5;
  double fFeather = 0.5;
  /// With more feather, darkening becomes more like that of a lens.
  bool fBlendPowerCurve = false;
  /// Makes the edge sharper still at the lowest feathers.
  bool fFineFeather = false;
};

/// For a negative amount the factor of a pixel's value; otherwise that of its distance from white.
class zv_post_crop_vignette_function final : public dng_1d_function {
 public:
  explicit zv_post_crop_vignette_function(const zv_vignette_falloff& falloff);
  double Evaluate(double x) const override;

 private:
  double Progress(double x) const;

  bool fDarkens;
  double fDepth;  ///< What the corners lose.
  double fPowerShare;
  double fSteepness;
  double fMidpointScale;
  zv_vignette_function fPowerFunction;
};

/// The ellipse through the corners of a crop, in the coordinates that `toCrop` takes to the crop's unit square. At
/// roundness 0 it has the crop's proportions, and at 1 it is a circle.
zv_ellipse MakeVignetteEllipse(const dng_matrix& toCrop, double aspect, double roundness);
