#include "render/context/render.h"

#include <algorithm>

#include "develop/level_choice.h"
#include "develop/output.h"
#include "develop/output_color.h"
#include "develop/raw_conversion.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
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

}  // namespace

dng_matrix CropRenderTransform(const zv_negative& negative, const zv_crop_params& crop) {
  if (!crop.IsValid()) return dng_matrix::Identity(3);
  return crop.MakeTransform(negative.DefaultCropAspectRatio(), dng_rect(0, 0, 1, 1), {1, 1},
                            negative.LevelBounds(0).Size());
}

zv_render::zv_render(const zv_negative& negative, zv_pipe_stage& sink) : fNegative(negative), fSink(sink) {}

zv_render::~zv_render() = default;

void zv_render::BuildRenderPipe(zv_host& host, const zv_params& settings, const zv_render_request& request) {
  fPipe.reset();
  zv_params params = Normalized(host, fNegative, settings);
  const zv_level_geometry level = SetupLevelGeometry(fNegative, params, request);

  zv_source_pipe source = GetWarpedSourcePipe(host, fNegative, params, level);
  zv_pipe& pipe = *source.fPipe;
  AppendRawConversionStages({host, pipe, fNegative, params, level}, source);
  HandFinalCurveToSink(pipe, fSink, request.fBufferType);
  pipe.AppendStage(fSink);

  if (!params.fView.fFastRender && params.fView.fAllowOutputSharpening) {
    CapTileSide(host, pipe, level, request.fArea);
  }
  if (request.fSingleThreaded) pipe.SetMaxThreads(1);
  pipe.SetCostPerPixel(request.fCostPerPixel);
  if (request.fOverlappingRuns) pipe.AllowOverlappingRuns();
  pipe.Prepare(host, request.fArea, request.fBufferType);
  fPipe = std::move(source.fPipe);
}

void zv_render::Run(zv_host& host, const dng_rect& area) {
  Require(fPipe != nullptr, "The render has no pipe");
  fPipe->Run(host, area);
}

dng_point zv_render::MaxTileSize() const {
  Require(fPipe != nullptr, "The render has no pipe");
  return fPipe->MaxTileSize();
}

uint32_t RenderedPlanes(const zv_negative& negative, const zv_params& params) {
  return PlanesOf(DeliveredColorSpace(negative, params)) + (params.fView.WantsAlpha() ? 1 : 0);
}

zv_render_request WholeRenderRequest(const zv_negative& negative, const zv_params& params, dng_point size,
                                     const dng_rect& area, uint32_t level, BufferType bufferType) {
  return {.fOutputSize = size,
          .fFinalSize = size,
          .fArea = area,
          .fLevel = level,
          .fTransform = CropRenderTransform(negative, params.fCrop),
          .fBufferType = bufferType,
          .fCropApplied = true};
}

void zv_render::BuildWholeRenderPipe(zv_host& host, const zv_params& params, dng_point size, const dng_rect& area,
                                     uint32_t level, BufferType bufferType, bool overlappingRuns) {
  zv_render_request request = WholeRenderRequest(fNegative, params, size, area, level, bufferType);
  request.fOverlappingRuns = overlappingRuns;
  BuildRenderPipe(host, params, request);
}

void RenderToStage(zv_host& host, zv_pipe_stage& sink, const zv_negative& negative, const zv_params& params,
                   dng_point size, const dng_rect& area, uint32_t level, BufferType bufferType) {
  zv_render render(negative, sink);
  render.BuildWholeRenderPipe(host, params, size, area, level, bufferType);
  render.Run(host, area);
}

std::unique_ptr<dng_image> RenderToImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                         dng_point size, uint32_t level, BufferType bufferType) {
  const dng_rect bounds(size);
  Require(bounds.NotEmpty(), "Empty render size");
  auto image = host.Make_dng_image(bounds, RenderedPlanes(negative, params),
                                   params.fOutputDepth == 16 ? PixelType::kUint16 : PixelType::kUint8);
  zv_stage_put_image sink(*image);
  RenderToStage(host, sink, negative, params, size, bounds, level, bufferType);
  return image;
}

std::unique_ptr<dng_image> RenderScaledImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                             uint32_t longSide, double oversample, bool finalQuality) {
  zv_params scaled;
  const uint32_t level = negative.ScaledRenderSettings(params, longSide, oversample, finalQuality, scaled);
  return RenderToImage(host, negative, scaled, negative.ScaledSizeForParams(params, longSide), level);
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
  view.fFullTone = reduced;
  view.fAllowOutputSharpening = !reduced;
  if (reduced) {
    view.fKeyCaches = true;
    view.fKeepScene = true;
    view.fLinearResampling = false;
    scaled[Setting::kAutoLateralCA] = 0;
  }
  return level;
}
