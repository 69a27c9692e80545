#include "develop/render_builders.h"

#include <algorithm>

#include "develop/level_choice.h"
#include "develop/output.h"
#include "develop/output_color.h"
#include "develop/raw_conversion.h"
#include "develop/source_images.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/options.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"

namespace {

/// The settings as the stages want them: nothing but values.
zv_params Normalized(zv_host& host, const zv_negative& negative, zv_params params) {
  params.fAdjust.ResolveSwitches();
  params.FlattenLook(negative);
  if (params.fView.fClearLocalCorrections) params.LocalCorrections().Clear();
  if (params.fAdjust.fResolvedWhite == dng_xy_coord{0, 0}) negative.ResolveWhiteBalance(host, params.fAdjust);
  return params;
}

/// A full-quality render's tiles are the options' multiplier on a side, in the pixels that its stages work on. On a
/// large area they may be larger than the base side: the margins of the wide filters (the sharpening's, the tone
/// mask's) take a quarter more work on tiles of 256, while every thread still gets several tiles.
void CapTileSide(const zv_host& host, zv_pipe& pipe, const zv_level_geometry& level, const dng_rect& area) {
  constexpr uint64_t kTilesPerThread = 4;
  const auto side = RoundTo<uint32_t>(PipeOptions().fBufferMultiplier * level.ResampleScale());
  const uint64_t tiles = area.PixelCount() / std::max(uint64_t{side} * side, uint64_t{1});
  const bool large = tiles >= kTilesPerThread * host.PerformAreaTaskThreads();
  if (large && side > static_cast<uint32_t>(PipeOptions().fBaseTileSide)) return pipe.SetWideTileSide(side);
  pipe.SetMaxTileSide(side);
}

std::unique_ptr<zv_pipe> BuildPipe(zv_host& host, const zv_negative& negative, zv_pipe_stage& sink,
                                   const zv_params& settings, const zv_render_request& request) {
  zv_params params = Normalized(host, negative, settings);
  const zv_level_geometry level = SetupLevelGeometry(negative, params, request);

  zv_source_pipe source = MakeWarpedSourcePipe(host, negative, params, level);
  zv_pipe& pipe = *source.fPipe;
  AppendRawConversionStages({host, pipe, negative, params, level}, source);
  HandFinalCurveToSink(pipe, sink, request.fBufferType);
  pipe.AppendStage(sink);

  if (!params.fView.fFastRender && params.fView.fAllowOutputSharpening) {
    CapTileSide(host, pipe, level, request.fArea);
  }
  if (request.fSingleThreaded) pipe.SetMaxThreads(1);
  pipe.SetCostPerPixel(request.fCostPerPixel);
  if (request.fOverlappingRuns) pipe.AllowOverlappingRuns();
  pipe.Prepare(host, request.fArea, request.fBufferType);
  return std::move(source.fPipe);
}

uint32_t RenderedPlanesOf(const zv_negative& negative, const zv_params& params) {
  return PlanesOf(DeliveredColorSpace(negative, params)) + (params.fView.WantsAlpha() ? 1 : 0);
}

}  // namespace

zv_render_builders DevelopRenderBuilders() {
  return {.fBuildPipe = BuildPipe,
          .fRenderedPlanes = RenderedPlanesOf,
          .fWarpedSourcePipe = MakeWarpedSourcePipe,
          .fWarpedImage = MakeWarpedImage,
          .fWarpedTransparencyImage = MakeWarpedTransparencyImage,
          .fColorMaskCacheImage = MakeColorMaskCacheImage};
}

uint32_t zv_negative::ScaledRenderSettings(const zv_params& params, uint32_t longSide, double oversample,
                                           bool finalQuality, zv_params& scaled) const {
  // A crop needs a level that is larger by as much as it is smaller than the picture.
  const auto longSideOf = [&](const zv_crop_params& crop) {
    const dng_point size = ComputeScaledSize(crop, 1.0);
    return std::max({size.v, size.h, 1});
  };
  const double needed = oversample * longSide * longSideOf({}) / longSideOf(params.fCrop);
  const uint32_t level = LevelCountAtLeast(CeilTo<uint32_t>(needed));
  const bool reduced = level > 0 || fFacts.fReducedResolution;

  scaled = params;
  scaled.fOutputSize = {};
  zv_view_options& view = scaled.fView;
  view.fSkipCaptureSharpen = !finalQuality;
  view.fFastRender = reduced;
  view.fAllowOutputSharpening = !reduced;
  if (reduced) {
    view.fKeyCaches = true;
    view.fKeepScene = true;
    view.fLinearResampling = false;
    scaled[Setting::kAutoLateralCA] = 0;
  }
  return level;
}
