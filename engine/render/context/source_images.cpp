/*
 * Forwards each request for an in-between image or source pipe, with its arguments unchanged, to
 * the matching entry of the installed builder table, so that stages can ask for them without
 * depending on the code that makes them.
 */
#include "render/context/source_images.h"

#include "render/context/render_builders.h"
#include "render/pipe/pipe.h"

zv_source_pipe GetWarpedSourcePipe(zv_host& host, const zv_negative& negative, const zv_params& params,
                                   const zv_level_geometry& level) {
  // RenderBuilders raises when no table is installed, and installation refuses a table with a null
  // entry, so the pointer is called without a test here and in the functions below.
  return RenderBuilders().fWarpedSourcePipe(host, negative, params, level);
}

std::shared_ptr<const dng_image> GetWarpedImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                                const zv_level_geometry& level, const zv_level_image& source,
                                                const zv_warp_image_options& options) {
  return RenderBuilders().fWarpedImage(host, negative, params, level, source, options);
}

std::shared_ptr<const dng_image> GetWarpedTransparencyImage(zv_host& host, const zv_negative& negative,
                                                            const zv_params& params, const zv_level_geometry& level) {
  return RenderBuilders().fWarpedTransparencyImage(host, negative, params, level);
}

std::shared_ptr<const dng_image> GetColorMaskCacheImage(zv_host& host, const zv_negative& negative,
                                                        const zv_params& params, const zv_level_geometry& level) {
  return RenderBuilders().fColorMaskCacheImage(host, negative, params, level);
}
