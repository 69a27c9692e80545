#pragma once

#include <memory>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/geometry/ellipse.h"
#include "foundation/math/function_1d.h"

// Gains over the squared distance from the centre, which is 1 in the corners.

/// Rises from 1 to a gain of so many stops, or falls for a negative number; later, the higher the midpoint (0..1).
class zv_vignette_function final : public dng_1d_function {
 public:
  zv_vignette_function(double stops, double midpoint);
  double Evaluate(double x) const override { return FromPower(Power(x)); }

  /// The part that the midpoint alone sets, and the gain from it.
  double Power(double x) const;
  double FromPower(double power) const;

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

/// What a post-crop falloff takes from its midpoint and feather alone, at the places i / 4096 where a table of the
/// default size samples it. A move of the amount samples the falloff afresh, and these powers were nearly all of it.
class zv_vignette_shape {
 public:
  static constexpr uint32_t kIntervals = 4096;

  struct Place {
    double fDecoded;  ///< The progress decoded from sRGB; for a darkening falloff, that of the rest of the way.
    double fPower;    ///< For a darkening falloff, the lens curve's power.
  };

  explicit zv_vignette_shape(std::vector<Place> places) : fPlaces(std::move(places)) {}

  /// The place at x, if x is one.
  const Place* At(double x) const;

 private:
  std::vector<Place> fPlaces;
};

/// For a negative amount the factor of a pixel's value; otherwise that of its distance from white.
class zv_post_crop_vignette_function final : public dng_1d_function {
 public:
  explicit zv_post_crop_vignette_function(const zv_vignette_falloff& falloff);
  double Evaluate(double x) const override;

  /// Falloffs with the same key differ in their amount alone, and so share their shape.
  const dng_fingerprint& ShapeKey() const { return fShapeKey; }
  /// The shape at every place, worked out on the engine's threads.
  std::shared_ptr<const zv_vignette_shape> MakeShape() const;
  /// From now on takes the shape from there at its places; the values are the same.
  void UseShape(std::shared_ptr<const zv_vignette_shape> shape) { fShape = std::move(shape); }

 private:
  double Progress(double x) const;
  zv_vignette_shape::Place ShapeAt(double x) const;

  bool fDarkens;
  double fDepth;  ///< What the corners lose.
  double fPowerShare;
  double fSteepness;
  double fMidpointScale;
  zv_vignette_function fPowerFunction;
  dng_fingerprint fShapeKey;
  std::shared_ptr<const zv_vignette_shape> fShape;
};

/// The ellipse through the corners of a crop, in the coordinates that `toCrop` takes to the crop's unit square. At
/// roundness 0 it has the crop's proportions, and at 1 it is a circle.
zv_ellipse MakeVignetteEllipse(const dng_matrix& toCrop, double aspect, double roundness);
