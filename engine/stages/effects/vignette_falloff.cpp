/*
 * Computes the gains of a lens-like power curve and of a post-crop falloff, and places a crop's
 * vignette ellipse. The post-crop gain has two steps: the costly powers depend on the direction,
 * midpoint and feather, while Evaluate adds the amount and the blend cheaply. The first step can
 * be tabulated by MakeShape and handed to functions with an equal ShapeKey through UseShape;
 * places outside the table are computed directly.
 */
#include "stages/effects/vignette_falloff.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/parallel_for.h"
#include "foundation/math/matrix.h"
#include "stages/tone/curves.h"

namespace {

double Steepness(const zv_vignette_falloff& falloff) {
  const double feather = falloff.fFeather;
  // Both branches give 8 at feather 0.25, so the fine variant joins without a jump; at feather 0
  // it reaches 16, which makes the steepness 256 instead of 64.
  const double hardest = falloff.fFineFeather && feather < 0.25 ? std::exp2(4 - 4 * feather) : 8;
  return 1 / Square(Lerp(1 / hardest, 1, 1.5 * feather / (0.5 * feather + 1)));
}

/// At the middle setting, the transition touches the edges of the crop.
double TransitionRadius(double midpoint) {
  const double edge = std::sqrt(0.5);
  // Runs from about 0.51 at midpoint 0 to 0.97 at 1; staying below 1 keeps fMidpointScale
  // positive.
  return edge + (edge - std::sqrt(0.2)) * (2 * midpoint - 1) * (0.25 * midpoint + 0.75);
}

}  // namespace

zv_vignette_function::zv_vignette_function(double stops, double midpoint)
    : fExponent(1 + 4 * midpoint), fStrength(std::exp2(std::abs(stops)) - 1), fInverted(stops < 0) {}

double zv_vignette_function::Power(double x) const { return std::pow(x, fExponent); }

double zv_vignette_function::FromPower(double power) const {
  const double gain = power * fStrength + 1;
  return fInverted ? 1 / gain : gain;
}

const zv_vignette_shape::Place* zv_vignette_shape::At(double x) const {
  const double scaled = x * kIntervals;  // Exact: the places are multiples of a power of two.
  // At 0 the sign of a zero may matter.
  if (!(scaled > 0 && scaled <= kIntervals)) return nullptr;
  // The range check comes first because converting a negative, NaN or huge double to an integer is
  // undefined.
  const auto index = static_cast<uint32_t>(scaled);
  return static_cast<double>(index) == scaled ? &fPlaces[index] : nullptr;
}

zv_post_crop_vignette_function::zv_post_crop_vignette_function(const zv_vignette_falloff& falloff)
    : fDarkens(falloff.fAmount < 0),
      fDepth(fDarkens ? 1 - DecodeSRGB(1 + falloff.fAmount) : DecodeSRGB(falloff.fAmount)),
      fPowerShare(falloff.fBlendPowerCurve ? DecodeSRGB(falloff.fFeather) : 0),
      fSteepness(Steepness(falloff)),
      fMidpointScale(1 / Square(TransitionRadius(falloff.fMidpoint)) - 1),
      fPowerFunction(5 * falloff.fAmount, falloff.fMidpoint) {
  dng_md5_printer key;
  key.Process("vignette shape");
  // The blend flag stays out because it only sets fPowerShare, which Evaluate applies after the
  // shape.
  key.ProcessValues(fDarkens, falloff.fMidpoint, falloff.fFeather, falloff.fFineFeather);
  fShapeKey = key.Result();
}

/// An S-curve from 0 at the centre to 1 on the shape.
double zv_post_crop_vignette_function::Progress(double x) const {
  // Keeps 0 and 1 fixed and takes the squared transition radius to 0.5, where the two halves of
  // the curve meet.
  const double centred = Clamp01(fMidpointScale * x / ((fMidpointScale - 1) * x + 1));
  return centred <= 0.5 ? std::pow(2 * centred, fSteepness) / 2 : 1 - std::pow(2 - 2 * centred, fSteepness) / 2;
}

zv_vignette_shape::Place zv_post_crop_vignette_function::ShapeAt(double x) const {
  if (const zv_vignette_shape::Place* place = fShape ? fShape->At(x) : nullptr) return *place;
  if (!fDarkens) return {DecodeSRGB(Progress(x)), 0};
  return {DecodeSRGB(1 - Progress(x)), fPowerFunction.Power(x)};
}

double zv_post_crop_vignette_function::Evaluate(double x) const {
  const auto [decoded, power] = ShapeAt(x);
  if (!fDarkens) return 1 - fDepth * decoded;
  return Lerp(1 - fDepth * (1 - decoded), fPowerFunction.FromPower(power), fPowerShare);
}

std::shared_ptr<const zv_vignette_shape> zv_post_crop_vignette_function::MakeShape() const {
  constexpr uint32_t kPlaces = zv_vignette_shape::kIntervals + 1;
  constexpr uint32_t kPlacesPerPiece = 512;
  std::vector<zv_vignette_shape::Place> places(kPlaces);
  // 4097 places make nine pieces, the last with a single place; the pieces write disjoint ranges,
  // so they need no lock.
  ParallelFor(EngineThreadCount(), nullptr, (kPlaces + kPlacesPerPiece - 1) / kPlacesPerPiece,
              [&](uint32_t piece, uint32_t) {
                const uint32_t end = std::min(kPlaces, (piece + 1) * kPlacesPerPiece);
                for (uint32_t i = piece * kPlacesPerPiece; i < end; ++i) {
                  places[i] = ShapeAt(static_cast<double>(i) / zv_vignette_shape::kIntervals);
                }
              });
  return std::make_shared<const zv_vignette_shape>(std::move(places));
}

zv_ellipse MakeVignetteEllipse(const dng_matrix& toCrop, double aspect, double roundness) {
  // The circle at roundness 1 needs the aspect as height over width: for a 3 by 2 crop, 2/3 gives
  // radii of 0.60 and 0.90, both 1.80 once scaled by the sides.
  const double stretch = std::pow(aspect, roundness), radius = std::hypot(stretch, 1) / 2;
  // The matrix of a large picture is so small that it would be taken for singular.
  const dng_matrix_3by3 enlarge(1 / std::hypot(toCrop[0][0], toCrop[0][1]), 1 / std::hypot(toCrop[1][0], toCrop[1][1]),
                                1);
  // The enlargement cancels out, leaving the inverse of toCrop.
  return zv_ellipse({0.5, 0.5}, {radius, radius / stretch}).Transformed(Invert(enlarge * toCrop) * enlarge);
}
