/*
 * Shares a render's exposure, in stops, among the camera stage, the gain with its roll-off, and
 * the tone curve. The constructor scales the sliders, Setup adds what the negative contributes,
 * and SetExposure divides the sum, through LegacySplit before the 2012 process. A split adds to
 * the curve's share and clears the baseline, so a second one on the same object would start from
 * altered values.
 */
#include "stages/tone/exposure_params.h"

#include <algorithm>
#include <cmath>

#include "negative/engine_negative.h"
#include "render/stages/range.h"
#include "settings/adjust/adjust_params.h"
#include "stages/camera/conversions.h"
#include "stages/statistics/negative_stats.h"

zv_exposure_params::zv_exposure_params(const zv_adjust_params& adjust, bool extendedRange)
    : fProcessVersion(adjust.fProcessVersion), fPendingPin(extendedRange) {
  if (IsProcessVersion2012OrLater(fProcessVersion)) {
    fExposure = 0.01 * Clamp(adjust.ValueOrNeutral(Setting::kExposure2012), Exposure2012Minimum(extendedRange),
                             Exposure2012Maximum(extendedRange));
    fWhites = 0.02 * adjust.ValueOrNeutral(Setting::kWhites2012);
  } else {
    fExposure = 0.01 * adjust.ValueOrNeutral(Setting::kExposure);
    fBrightness = 0.02 * adjust.ValueOrNeutral(Setting::kBrightness);
    fRecovery = Clamp01(0.01 * adjust.ValueOrNeutral(Setting::kHighlightRecovery));
  }
}

void zv_exposure_params::Setup(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust) {
  fPendingBlack = negative.Stage3BlackLevelNormalized();
  fPendingPin = negative.IsStage3Float();
  // CameraStageScale multiplies by the stage 3 gain, so its stops come off here: a gain of 2
  // lowers the baseline by 1.
  fBaselineExposure = negative.TotalBaselineExposure(adjust.fCameraProfile) - std::log2(negative.Stage3Gain());
  PrepareStatsSummaries(host, negative);
  fGrayStats = GetStatsSummary(host, negative);
  fColorStats = GetColorStats(host, negative);

  const zv_highlight_headroom headroom = RawColorHeadroom(host, negative, adjust, fColorStats);
  fHeadroomStops = headroom.fStops;
  fLumaHeadroom = headroom.fLuminanceOffset;

  // Comes last because the split reads the baseline and the headroom set above.
  if (!negative.IsColor()) SetExposure(0, 0);
}

void zv_exposure_params::SetExposure(double headroom, double extra) {
  fHeadroomValue = headroom;
  if (!IsProcessVersion2012OrLater(fProcessVersion)) return LegacySplit(headroom);

  // With 0.5 stops of headroom, neutral whites and no extra, a total of 2 becomes 0.5 of gain and
  // 1.5 of roll-off; a total of -1.5 gives -1 to the curve and -0.5 to the gain.
  const double total = extra + fExposure + fBaselineExposure;
  if (total > 0) {
    // Raised whites are allowed to clip.
    fGainStops = std::min(extra + fHeadroomStops + std::max(fWhites, 0.0), total);
    fHighlightStops = total - fGainStops;
  } else {
    // The curve takes the first stop of darkening, since it can keep white where it is.
    const double byCurve = std::max(total, -1.0);
    fCurveExposure += byCurve;
    fGainStops = total - byCurve;
    fHighlightStops = 0;
  }
  fWhitesAmount = -fWhites;
  fExtraExposure = extra;
  fBaselineExposure = 0;
  fStageExposure = fHighlightStops + fGainStops - extra;
}

void zv_exposure_params::LegacySplit(double headroom) {
  fExposure += fBaselineExposure;
  if (fBaselineExposure < 0 && fExposure < 0) {
    const double byCurve = std::min({-fExposure, -fBaselineExposure, 1.0});
    fExposure += byCurve;
    fCurveExposure -= byCurve;
  }
  fBaselineExposure = 0;

  if (fRecovery > 0) {
    // Recovery comes out of the exposure as far as there is headroom; the fill-light stage can do all the rest.
    constexpr double kFullRecoveryStops = 4;
    const double stops = kFullRecoveryStops * fRecovery;
    // At half recovery, with exposure and headroom both 0.5, 2 stops are wanted: 1 comes out of
    // the exposure, leaving -0.5, and 1 is left for fill light.
    fRecoveryExposure = std::min(stops, std::max(fExposure + headroom, 0.0));
    fExposure -= fRecoveryExposure;
    fRecoveryFill = stops - fRecoveryExposure;
  }

  // Without fFullHeadroom only exposure below 0 moves into the linear scale. What the scale takes
  // is added back to fExposure, so the sum stays the same.
  const double darkening = fFullHeadroom ? headroom : std::min(headroom, -fExposure);
  if (darkening > 0) {
    fExposure += darkening;
    fLinearScale *= std::exp2(-darkening);
  }
  for (double& tint : fShadowTint) tint *= fLinearScale;
}

void zv_exposure_params::AppendPendingStages(zv_pipe& pipe, uint32_t planes) {
  ::AppendPendingStages(pipe, fPendingBlack, fPendingPin, planes);
}

double CameraStageScale(const zv_negative& negative, const zv_exposure_params& exposure) {
  const bool is2012 = IsProcessVersion2012OrLater(exposure.fProcessVersion);
  return (is2012 ? std::exp2(-exposure.fHeadroomValue) : exposure.fLinearScale) * negative.Stage3Gain();
}

double ExposureHeadroomScale(const zv_exposure_params& exposure) {
  // Darkening makes the factor smaller than 1 and needs no headroom, hence the floor.
  return std::max(std::exp2(exposure.fGainStops), 1.0);
}

double MinimumSpan(const zv_negative& negative, const zv_exposure_params& exposure) {
  return negative.ExposedFineFlareForLog(exposure.fExtraExposure);
}
