#pragma once

// How the 2012 process treats the two ends of the tonal range. The exposure parameters have been split, and have their
// `fToneMappedStats`.

#include <array>
#include <memory>
#include <optional>

#include "stages/tone/curves.h"

class zv_negative;
struct zv_adjust_params;
struct zv_exposure_params;

/// Moves exposure between the gain and the roll-off, so that the gain stops a stop short of clipping.
void Rebalance(zv_exposure_params& exposure);

/// Brightens linear values by so many stops without clipping any.
class zv_exposure_rolloff_curve final : public dng_1d_function {
 public:
  explicit zv_exposure_rolloff_curve(double stops) : fCurve(stops) {}

  double Evaluate(double x) const override { return DecodeGamma22(fCurve.Evaluate(EncodeGamma22AtSamples(x))); }

 private:
  zv_curve_brightness fCurve;
};

/// What the gain and the roll-off make of a linear value.
double ThroughHighlights(const zv_exposure_params& exposure, double x);

/// The level that raised whites take to 1.
double WhiteClip(const zv_exposure_params& exposure);

/// Null while whites are not changed.
std::unique_ptr<dng_1d_function> MakeWhiteCurve(const zv_exposure_params& exposure);

/// Takes away a black level in two parts: the first sharply, the second with a toe.
class zv_black_subtract_curve final : public dng_1d_function {
 public:
  /// The toe begins at the fraction `toeStart` of the second part.
  zv_black_subtract_curve(double hardBlack, double softBlack, double toeStart)
      : fHardBlack(hardBlack), fSoftBlack(softBlack), fToeStart(toeStart) {}

  double Evaluate(double x) const override;

  /// The hard black, the soft black and the start of the toe, which decide the curve.
  std::array<double, 3> Parameters() const { return {fHardBlack, fSoftBlack, fToeStart}; }

  bool operator==(const zv_black_subtract_curve& other) const { return Parameters() == other.Parameters(); }

 private:
  double fHardBlack, fSoftBlack, fToeStart;
};

/// Brightens the shadows and keeps black.
class zv_black_lift_curve final : public dng_1d_function {
 public:
  /// Raises kErrorProgram outside 0..1.
  explicit zv_black_lift_curve(double fraction);

  double Evaluate(double x) const override;

  /// Which decides the curve.
  double Fraction() const { return fFraction; }

 private:
  double fFraction;
  zv_fill_light_function fGain;
};

/// What the blacks slider asks for: a lift from 0 to 1, or a linear level to take away.
struct zv_black_flare {
  double fLift = 0;
  double fFlare = 0;
};

zv_black_flare ComputeBlackFlare(const zv_adjust_params& adjust, const zv_negative& negative,
                                 const zv_exposure_params& exposure);

struct zv_black_curves {
  std::optional<std::array<zv_black_subtract_curve, 3>> fSubtract;  ///< Red, green and blue.
  std::optional<zv_black_lift_curve> fLift;
};

zv_black_curves MakeBlackCurves(const zv_adjust_params& adjust, const zv_negative& negative,
                                const zv_exposure_params& exposure);

/// Straight through the first two points, then bending smoothly to the third. Raises unless `xs` rise.
double MapParamToFlare(double x, const std::array<double, 3>& xs, const std::array<double, 3>& ys);
