#pragma once

// What the stages that convert with ICC profiles share.

#include "color/transforms/transform.h"
#include "render/stages/icc_conversion.h"

class dng_pixel_buffer;
struct dng_rect;

zv_profile_side SideOfSpace(const zv_output_color_space& space);

/// The last ten transforms between sides with codes are kept, so that successive renders need not build them again.
HuxTransformRef FindOrMakeTransform(const zv_profile_side& src, const zv_profile_side& dst,
                                    const zv_icc_options& options);
HuxTransformRef FindOrMakeGamutCheck(const zv_profile_side& src, const zv_profile_side& dst,
                                     const zv_icc_options& options);

/// The planes of a model, from `firstPlane` on, with the top-left corner of `area` as their first pixel.
HuxBufferDesc DescribePipeBuffer(const dng_pixel_buffer& buffer, const dng_rect& area, zv_color_model model,
                                 bool inverted = false, uint32_t firstPlane = 0);

/// On the calling thread alone, as the pipe has the others busy.
void ConvertTile(const HuxTransformRef& transform, const HuxBufferDesc& src, const HuxBufferDesc& dst,
                 const dng_rect& area);
