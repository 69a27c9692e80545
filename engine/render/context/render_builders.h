#pragma once

// What only the order of the stages knows: how a render's pipe is built, and the in-between images that it shares.
// develop/ fills the table in when the engine starts; render.h and source_images.h reach it through here, so that the
// stages below develop/ may ask for pixels without calling upward.

#include <cstdint>
#include <memory>

class dng_image;
class zv_host;
class zv_negative;
class zv_pipe;
class zv_pipe_stage;
struct zv_level_geometry;
struct zv_level_image;
struct zv_params;
struct zv_render_request;
struct zv_source_pipe;
struct zv_warp_image_options;

struct zv_render_builders {
  /// The prepared pipe from the negative to the sink, over the request's area.
  std::unique_ptr<zv_pipe> (*fBuildPipe)(zv_host& host, const zv_negative& negative, zv_pipe_stage& sink,
                                         const zv_params& params, const zv_render_request& request) = nullptr;
  uint32_t (*fRenderedPlanes)(const zv_negative& negative, const zv_params& params) = nullptr;
  zv_source_pipe (*fWarpedSourcePipe)(zv_host& host, const zv_negative& negative, const zv_params& params,
                                      const zv_level_geometry& level) = nullptr;
  std::shared_ptr<const dng_image> (*fWarpedImage)(zv_host& host, const zv_negative& negative, const zv_params& params,
                                                   const zv_level_geometry& level, const zv_level_image& source,
                                                   const zv_warp_image_options& options) = nullptr;
  std::shared_ptr<const dng_image> (*fWarpedTransparencyImage)(zv_host& host, const zv_negative& negative,
                                                               const zv_params& params,
                                                               const zv_level_geometry& level) = nullptr;
  std::shared_ptr<const dng_image> (*fColorMaskCacheImage)(zv_host& host, const zv_negative& negative,
                                                           const zv_params& params,
                                                           const zv_level_geometry& level) = nullptr;
};

/// Once, before the first render; every entry must be filled in.
void InstallRenderBuilders(const zv_render_builders& builders);

/// Raises kErrorProgram before InstallRenderBuilders.
const zv_render_builders& RenderBuilders();
