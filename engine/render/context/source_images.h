#pragma once

// In-between images of a whole level, on the stages' grid, that depend on only a part of the settings. Their pixels are
// computed where they are first read, and are shared by all renders with the same inputs. develop/ makes them, through
// the table of render_builders.h.

#include <cstdint>
#include <memory>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rect.h"
#include "foundation/image/pixel_type.h"

class dng_image;
class zv_host;
class zv_negative;
class zv_pipe;
struct zv_level_geometry;
struct zv_params;

/// The first stages of a render: the level's camera colours, retouched and warped.
struct zv_source_pipe {
  std::unique_ptr<zv_pipe> fPipe;
  dng_rect fArea;
  /// Identifies the pixels; null when the level is not warped at all.
  dng_fingerprint fKey;
};

zv_source_pipe GetWarpedSourcePipe(zv_host& host, const zv_negative& negative, const zv_params& params,
                                   const zv_level_geometry& level);

/// An image that lies over a level, as the level was before any warp.
struct zv_level_image {
  std::shared_ptr<const dng_image> fImage;
  /// Identifies its pixels among those of all kinds of image and all negatives.
  dng_fingerprint fKey;
};

struct zv_warp_image_options {
  PixelType fPixelType = PixelType::kFloat;
  /// Filters in the square-root encoding, as suits linear light.
  bool fNonlinear = false;
};

/// The image warped as the render's source is; the same image where there is no warp.
std::shared_ptr<const dng_image> GetWarpedImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                                const zv_level_geometry& level, const zv_level_image& source,
                                                const zv_warp_image_options& options = {});

/// Null for an opaque negative.
std::shared_ptr<const dng_image> GetWarpedTransparencyImage(zv_host& host, const zv_negative& negative,
                                                            const zv_params& params, const zv_level_geometry& level);

/// The colours by which brushes find edges: encoded Lab under the automatic white balance.
std::shared_ptr<const dng_image> GetColorMaskCacheImage(zv_host& host, const zv_negative& negative,
                                                        const zv_params& params, const zv_level_geometry& level);
