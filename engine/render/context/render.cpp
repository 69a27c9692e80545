/*
 * Turns settings, a crop and a size into pixels by driving a pipe that an installed table of
 * functions builds. RenderScaledImage picks the settings and level, RenderToImage allocates the
 * result and wraps it in a sink, and RenderToStage makes a zv_render, builds its pipe and runs it.
 * The table is one global shared by all renders, so InstallRenderBuilders has to come before
 * anything that builds a pipe or counts planes. Within a zv_render, a build has to succeed before
 * Run or MaxTileSize, which otherwise raise.
 */
#include "render/context/render.h"

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render_builders.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"

namespace {

// Holds null entries from the start, without initialisation code, so a lookup made too early meets
// the check in RenderBuilders.
constinit zv_render_builders gBuilders;

}  // namespace

void InstallRenderBuilders(const zv_render_builders& builders) {
  Require(builders.fBuildPipe && builders.fRenderedPlanes && builders.fWarpedSourcePipe && builders.fWarpedImage &&
              builders.fWarpedTransparencyImage && builders.fColorMaskCacheImage,
          "A render builder is missing");
  gBuilders = builders;
}

const zv_render_builders& RenderBuilders() {
  // One entry can speak for the rest, since InstallRenderBuilders stores a table only after
  // finding each of its pointers set.
  Require(gBuilders.fBuildPipe != nullptr, "The render builders are not installed");
  return gBuilders;
}

dng_matrix CropRenderTransform(const zv_negative& negative, const zv_crop_params& crop) {
  if (!crop.IsValid()) return dng_matrix::Identity(3);
  return crop.MakeTransform(negative.DefaultCropAspectRatio(), dng_rect(0, 0, 1, 1), {1, 1},
                            negative.LevelBounds(0).Size());
}

zv_render::zv_render(const zv_negative& negative, zv_pipe_stage& sink) : fNegative(negative), fSink(sink) {}

zv_render::~zv_render() = default;

void zv_render::BuildRenderPipe(zv_host& host, const zv_params& settings, const zv_render_request& request) {
  // The old pipe goes first, so that it is not held beside the new one and a builder that throws
  // leaves fPipe null for Run to catch.
  fPipe.reset();
  fPipe = RenderBuilders().fBuildPipe(host, fNegative, fSink, settings, request);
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
  return RenderBuilders().fRenderedPlanes(negative, params);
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
  // The plane count comes from the same table that builds the pipe, so that image and render
  // agree. A depth of 16 gives 16-bit samples, and every other value gives 8-bit ones.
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
  // The size is worked out from the caller's settings, while the pixels come from the adjusted
  // copy that ScaledRenderSettings filled in.
  return RenderToImage(host, negative, scaled, negative.ScaledSizeForParams(params, longSide), level);
}
