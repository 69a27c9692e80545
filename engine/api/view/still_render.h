#pragma once

#include <memory>

#include "foundation/core/orientation.h"
#include "foundation/core/point.h"
#include "settings/output/view_options.h"

class dng_image;
class zv_host;
class zv_negative;
struct zv_params;

/// Makes the settings those of an 8-bit sRGB render of that kind, with all their automatic values worked out.
void PrepareForDisplay(zv_host& host, const zv_negative& negative, zv_params& params, RenderKind kind);

/// The finished picture in the given total orientation, reduced to fit within `bounds`; a side of 0 does not limit.
std::unique_ptr<dng_image> RenderImageAtSize(zv_host& host, const zv_negative& negative, zv_params params,
                                             dng_orientation orientation, dng_point bounds);

/// The largest square in the middle of the crop, quickly.
std::unique_ptr<dng_image> RenderThumbnailImage(zv_host& host, const zv_negative& negative, zv_params params,
                                                dng_orientation orientation, int32_t side);
