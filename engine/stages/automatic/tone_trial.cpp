#include "stages/automatic/tone_trial.h"

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/log2.h"

namespace {

/// Without a fifth on every side.
dng_rect Middle(const dng_rect& area) {
  const auto at = [](uint32_t side, double share) { return RoundTo<int32_t>(side * share); };
  return {at(area.H(), 0.2), at(area.W(), 0.2), at(area.H(), 0.8), at(area.W(), 0.8)};
}

}  // namespace

zv_tone_trial::zv_tone_trial(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust)
    : fHost(host), fNegative(negative) {
  negative.MakeDefaultParams(fParams.fAdjust);
  fParams.fAdjust.fProcessVersion = zv_process_version::k2012;
  fParams.fAdjust.fCameraProfile = adjust.fCameraProfile;
  negative.ResolveWhiteBalance(host, fParams.fAdjust);
  fParams[Setting::kToneMapStrength] = adjust.ValueOrNeutral(Setting::kToneMapStrength);
  fParams[Setting::kLensProfileEnable] = 0;
  fParams[Setting::kAutoLateralCA] = 0;
  for (const Setting id : kToneSettings2012) fParams[id] = 0;

  fParams.fOutputDepth = 16;
  // In linear light, where the targets of the searches are set: measured in the settings' own gamma-encoded space,
  // the exposure search darkens light pictures by as much as two stops, and the highlights, whites and blacks
  // take statistics of encoded values for those of light.
  fParams.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  fParams.fView.SetRenderKind(RenderKind::kStatistics);
}

zv_image_stats zv_tone_trial::RenderStats(TrialDepth depth, const zv_image_stats_options& options) const {
  zv_params params = fParams;
  params.fView.fStatisticsRender = depth == TrialDepth::kToneMap;
  params.fView.fStopAfterExposure = depth == TrialDepth::kExposure;
  params.fView.fToneOnly = depth == TrialDepth::kToneCurve;
  params.fView.fSkipBlackCurves = depth != TrialDepth::kToneCurve;

  const uint32_t level = fNegative.StatsLevel();
  const auto rendered = RenderToImage(fHost, fNegative, params, fNegative.LevelBounds(level).Size(), level);
  const dng_rect area = depth == TrialDepth::kCenter ? Middle(rendered->Bounds()) : rendered->Bounds();
  const auto gray = MakeImage(fHost, area, 1, PixelType::kFloat);

  zv_pipe pipe("RenderStats2012");
  AppendStage_GetImage(pipe, *rendered);
  AppendStage_RGBToGray(pipe);
  AppendStage_LinearToLog2(pipe, 1, fNegative.FlareForLog());
  AppendStage_PutImage(pipe, *gray);
  pipe.PrepareAndRun(fHost, area, BufferType::k32);
  return zv_image_stats::Build(*gray, fNegative.FlareForLog(), options);
}
