#pragma once

#include <array>
#include <cstddef>

#include "foundation/math/spline.h"

struct zv_exposure_params;
struct zv_image_stats;

/// Spreads an amount of 0..4 over four steps between five levels, so that the level reached is a smooth function of it.
class zv_amount_curve final : public dng_1d_function {
 public:
  explicit zv_amount_curve(const std::array<double, 5>& levels);
  double Evaluate(double x) const override;

 private:
  std::array<double, 5> fLevels;
  dng_spline_solver fSpline;
};

/// Sliders within -1..1. Positive `fRecovery` darkens the highlights.
struct zv_early_tone_amounts {
  double fShadows = 0;
  double fRecovery = 0;
  double fClarity = 0;
};

/// The local tone map of the process versions between 5.7 and 6.7. It takes each end of the picture toward the key in
/// up to four steps: first to where the mask has it, then half of the remaining way with each further step.
/// All levels are in stops.
class zv_early_tone_curve {
 public:
  /// `source` and `flat` describe the picture without and with the whole of the mask.
  zv_early_tone_curve(const zv_image_stats& source, const zv_image_stats& flat, const zv_exposure_params& exposure,
                      const zv_early_tone_amounts& amounts);

  /// The new level of a pixel, given its value in the mask and what local corrections add to the amounts.
  double Evaluate(double level, double mask, const zv_early_tone_amounts& local = {}) const;

  double ShadowEnd() const { return fShadows.fLevels[0]; }
  double HighlightEnd() const { return fHighlights.fLevels[0]; }

 private:
  static constexpr size_t kSteps = 4;
  /// How much of each step is taken.
  using Shares = std::array<double, kSteps>;

  /// One end of the picture, and where each step takes it.
  struct End {
    End(double key, double end, double flatEnd, double outward);

    std::array<double, kSteps + 1> fLevels;
    zv_amount_curve fCurve;
  };

  void FindRecoveryLimit();
  double Anchor(size_t step, double level) const;
  Shares Stretch(double amount) const;
  Shares ShadowShares(double level, double amount) const;
  Shares HighlightShares(double level, double amount) const;

  zv_early_tone_amounts fAmounts;
  double fKey;
  double fLow;
  double fHigh;
  End fShadows;
  End fHighlights;
  double fHeadroom;
  double fExposure;
  double fStretchGain;
  double fFalloff;
  double fFlatness;
  /// Beyond this amount the brightest tones are inside the output's range, and only they go on darkening in full.
  double fRecoveryLimit = 1000;
  double fRecoveryFloor = 1;
};
