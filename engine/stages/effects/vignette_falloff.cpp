#include "stages/effects/vignette_falloff.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "stages/tone/curves.h"

namespace {

double Steepness(const zv_vignette_falloff& falloff) {
  const double feather = falloff.fFeather;
  const double hardest = falloff.fFineFeather && feather < 0.25 ? std::exp2(4 - 4 * feather) : 8;
  return 1 / Square(Lerp(1 / hardest, 1, 1.5 * feather / (0.5 * feather + 1)));
}

/// At the middle setting, the transition touches the edges of the crop.
double TransitionRadius(double midpoint) {
  const double edge = std::sqrt(0.5);
  return edge + (edge - std::sqrt(0.2)) * (2 * midpoint - 1) * (0.25 * midpoint + 0.75);
}

}  // namespace

zv_vignette_function::zv_vignette_function(double stops, double midpoint)
    : fExponent(1 + 4 * midpoint), fStrength(std::exp2(std::abs(stops)) - 1), fInverted(stops < 0) {}

double zv_vignette_function::Evaluate(double x) const {
  const double gain = std::pow(x, fExponent) * fStrength + 1;
  return fInverted ? 1 / gain : gain;
}

zv_post_crop_vignette_function::zv_post_crop_vignette_function(const zv_vignette_falloff& falloff)
    : fDarkens(falloff.fAmount < 0),
      fDepth(fDarkens ? 1 - DecodeSRGB(1 + falloff.fAmount) : DecodeSRGB(falloff.fAmount)),
      fPowerShare(falloff.fBlendPowerCurve ? DecodeSRGB(falloff.fFeather) : 0),
      fSteepness(Steepness(falloff)),
      fMidpointScale(1 / Square(TransitionRadius(falloff.fMidpoint)) - 1),
      fPowerFunction(5 * falloff.fAmount, falloff.fMidpoint) {}

/// An S-curve from 0 at the centre to 1 on the shape.
double zv_post_crop_vignette_function::Progress(double x) const {
  const double centred = Clamp01(fMidpointScale * x / ((fMidpointScale - 1) * x + 1));
  return centred <= 0.5 ? std::pow(2 * centred, fSteepness) / 2 : 1 - std::pow(2 - 2 * centred, fSteepness) / 2;
}

double zv_post_crop_vignette_function::Evaluate(double x) const {
  if (!fDarkens) return 1 - fDepth * DecodeSRGB(Progress(x));
  return Lerp(1 - fDepth * (1 - DecodeSRGB(1 - Progress(x))), fPowerFunction.Evaluate(x), fPowerShare);
}

zv_ellipse MakeVignetteEllipse(const dng_matrix& toCrop, double aspect, double roundness) {
  const double stretch = std::pow(aspect, roundness), radius = std::hypot(stretch, 1) / 2;
  // The matrix of a large picture is so small that it would be taken for singular.
  const dng_matrix_3by3 enlarge(1 / std::hypot(toCrop[0][0], toCrop[0][1]), 1 / std::hypot(toCrop[1][0], toCrop[1][1]),
                                1);
  return zv_ellipse({0.5, 0.5}, {radius, radius / stretch}).Transformed(Invert(enlarge * toCrop) * enlarge);
}
