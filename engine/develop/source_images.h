/*
 * Declares the makers of the warped source pipe, the warped images and the colour mask image.
 */
#pragma once

// The in-between images of render/context/source_images.h, as develop/ makes them.

#include "render/context/source_images.h"

// The returned key is empty when the settings call for no warp.
zv_source_pipe MakeWarpedSourcePipe(zv_host& host, const zv_negative& negative, const zv_params& params,
                                    const zv_level_geometry& level);

// Hands back the source's own image when there is no warp.
std::shared_ptr<const dng_image> MakeWarpedImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                                 const zv_level_geometry& level, const zv_level_image& source,
                                                 const zv_warp_image_options& options);

// Null when the level has no transparency mask.
std::shared_ptr<const dng_image> MakeWarpedTransparencyImage(zv_host& host, const zv_negative& negative,
                                                             const zv_params& params, const zv_level_geometry& level);

std::shared_ptr<const dng_image> MakeColorMaskCacheImage(zv_host& host, const zv_negative& negative,
                                                         const zv_params& params, const zv_level_geometry& level);
