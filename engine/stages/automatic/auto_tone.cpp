#include "stages/automatic/auto_tone.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "settings/adjust/process_version.h"
#include "stages/automatic/ai/renderer.h"
#include "stages/automatic/ai/tone_network.h"
#include "stages/automatic/exposure_search.h"
#include "stages/automatic/legacy_auto_tone.h"
#include "stages/automatic/tone_trial.h"
#include "stages/statistics/negative_stats.h"
#include "stages/tone/exposure_curves.h"
#include "stages/tone/scene_pipe.h"

namespace {

using enum Setting;

constexpr int32_t kMaxBisections = 30;

/// A picture whose tones lie far apart gets its ends drawn in.
void FindAutoHighlightsShadows(zv_tone_trial& trial) {
  const double spread = trial.RenderStats(TrialDepth::kToneMap).fSpread;
  trial[kShadows2012] = Clamp(RoundTo<int32_t>((spread - 0.25) * 200), 0, 50);
  trial[kHighlights2012] = -trial[kShadows2012];
}

/// The books for the ends of a picture that has had its exposure already.
zv_exposure_params AfterExposure(const zv_tone_trial& trial, zv_exposure_params exposure) {
  exposure.fToneMappedStats = zv_deferred_stats(trial.RenderStats(TrialDepth::kExposure));
  exposure.fGainStops = exposure.fHighlightStops = exposure.fStageExposure = 0;
  return exposure;
}

/// The whites at which the brightest tones just begin to clip.
int32_t FindAutoWhites2012(zv_exposure_params exposure) {
  const double brightest = std::exp2(exposure.fToneMappedStats.Get().fRangeP99_99 - exposure.fLumaHeadroom);
  double low = 0, high = 2;
  for (int32_t step = 0; step < kMaxBisections; ++step) {
    exposure.fWhites = (low + high) / 2;
    const double excess = ThroughHighlights(exposure, brightest) - WhiteClip(exposure);
    if (std::abs(excess) < 0.001) break;
    (excess < 0 ? low : high) = exposure.fWhites;
  }
  return std::min(FloorTo<int32_t>(40 * exposure.fWhites), 80);
}

double ThroughBlacks(const zv_black_curves& curves, double x) {
  if (curves.fLift) return curves.fLift->Evaluate(x);
  if (!curves.fSubtract) return x;
  const auto& [red, green, blue] = *curves.fSubtract;
  return (red.Evaluate(x) + green.Evaluate(x) + blue.Evaluate(x)) / 3;
}

/// The blacks that take the darkest tones to the least level that can be told from black.
int32_t FindAutoBlacks2012(const zv_tone_trial& trial, const zv_exposure_params& exposure) {
  constexpr double kTarget = 0x1p-12;
  const double darkest = 0.85 * std::exp2(exposure.fToneMappedStats.Get().fRangeP0_01);
  zv_adjust_params adjust = trial.Params().fAdjust;
  double low = -100, high = 100, blacks = 0;
  for (int32_t step = 0; step < kMaxBisections; ++step) {
    blacks = (low + high) / 2;
    if (step > 0 && RoundTo<int32_t>(blacks) == adjust[kBlacks2012]) break;
    adjust[kBlacks2012] = RoundTo<int32_t>(blacks);
    const double level = ThroughBlacks(MakeBlackCurves(adjust, trial.fNegative, exposure), darkest);
    if (std::abs(level - kTarget) < 0.0001) break;
    (level < kTarget ? low : high) = blacks;
  }
  return std::max(CeilTo<int32_t>(blacks), -80);
}

void FindAutoWhitesBlacks(zv_tone_trial& trial) {
  // Only the camera stage knows the shadow tint and the headroom.
  const zv_exposure_params exposure =
      zv_scene_pipe(trial.fHost, trial.fNegative, trial.Params(), trial.fNegative.StatsLevel()).fExposure;
  trial[kWhites2012] = FindAutoWhites2012(AfterExposure(trial, exposure));
  trial[kBlacks2012] = FindAutoBlacks2012(trial, AfterExposure(trial, exposure));
}

/// More where few tones lie toward the ends; more still if whites and blacks have not been stretched.
int32_t FindAutoContrast(const zv_tone_trial& trial, bool endsStretched) {
  const double ends = trial.RenderStats(TrialDepth::kToneCurve).fEndWeight;
  if (ends <= 0.15 && !endsStretched) return RoundTo<int32_t>(Lerp(75.0, 25, Clamp01(ends / 0.075 - 1)));
  return RoundTo<int32_t>(Lerp(25.0, -25, Clamp01((ends - 0.15) * 4)));
}

void FindAutoTone2012(zv_tone_trial& trial, const zv_auto_tone_options& options) {
  const zv_negative& negative = trial.fNegative;
  if (negative.IsSceneReferred() && negative.IsStage3Float()) {
    // A merged picture of high dynamic range always needs much the same.
    trial[kHighlights2012] = -100;
    trial[kShadows2012] = 70;
    trial[kWhites2012] = 15;
    trial[kBlacks2012] = -15;
    return;
  }
  const zv_image_stats stats = GetStatsSummary(trial.fHost, negative);
  if (stats.fRangeP99_99 - stats.fRangeP0_01 < 1) return;

  if (options.fAutoHighlightsShadows) FindAutoHighlightsShadows(trial);
  // Until trained weights correct better than the statistics, the first of the searches stands in for them.
  FindAutoExposure2012(trial, options.fMethod == zv_auto_tone_options::kTrainedMethod ? 0 : options.fMethod);
  if (options.fAutoWhitesBlacks) FindAutoWhitesBlacks(trial);
  trial[kContrast2012] = FindAutoContrast(trial, options.fAutoWhitesBlacks);
}

/// The trained renderer's proposal; all zero when the picture cannot be analysed.
void ComputeTrainedAutoTone(zv_host& host, const zv_negative& negative, const zv_crop_params& crop,
                            zv_adjust_params& adjust) {
  const std::shared_ptr<photo_ai::PhotoAI> ai = photo_ai::CreatePhotoAI();
  if (!ai->Get() || ai->Analyze(&negative, &adjust, crop) != 0) {
    for (const Setting id : {kExposure2012, kContrast2012, kHighlights2012, kShadows2012, kWhites2012, kBlacks2012,
                             kSaturation, kVibrance})
      adjust[id] = 0;
    return;
  }
  ai->ApplyToParams(host, adjust);
}

}  // namespace

bool UsesTrainedAutoTone(const zv_auto_tone_options& options, zv_process_version version) {
  return options.fMethod == zv_auto_tone_options::kTrainedMethod && !IsBeforeProcessVersion57(version) &&
         photo_ai::TrainedWeightsPreferred();
}

void ComputeAutoTone(zv_host& host, const zv_negative& negative, const zv_auto_tone_options& options,
                     zv_adjust_params& adjust, const zv_crop_params& crop) {
  if (UsesTrainedAutoTone(options, adjust.fProcessVersion)) return ComputeTrainedAutoTone(host, negative, crop, adjust);
  if (!IsProcessVersion2012OrLater(adjust.fProcessVersion)) {
    return ComputeLegacyAutoTone(host, negative, adjust, /*detailed=*/adjust.IsOn(Switch::kAutoTone));
  }
  zv_tone_trial trial(host, negative, adjust);
  FindAutoTone2012(trial, options);
  for (const Setting id : kToneSettings2012) adjust[id] = trial[id];
}
