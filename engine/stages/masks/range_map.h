#pragma once

// The picture by which range masks select: warped, retouched and denoised as in the render but with neutral tone and
// colour, in Lab, each plane stretched over 0..1 and the lightness equalised.

#include "render/context/source_images.h"
#include "settings/masks/range_mask.h"

/// Three float planes. Without an image before the 2017 process, or for stored statistics that a flat picture leaves
/// unknown: range masks then have no effect.
zv_level_image GetWarpedRangeMaskMap(zv_host& host, const zv_negative& negative, const zv_params& params,
                                     const zv_level_geometry& level, RangeMaskVersion version);

/// Measures what the record lacks: its limits unless they are valid, and its curve. A failure, or a flat picture,
/// leaves it as it was. A plane that is constant alone, such as a and b of a grey picture, is stored with the limits 0
/// and 1.
void BuildRangeMaskMapInfo(zv_host& host, const zv_negative& negative, zv_range_mask_map_info& info);
