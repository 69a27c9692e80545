#pragma once

#include "stages/tone/dehaze/haze_model.h"

class zv_host;
class zv_negative;
struct zv_level_geometry;
struct zv_params;

/// Has the negative estimate its haze for these settings, unless it keeps the result already.
void PrepareTransmissionMask(zv_host& host, const zv_negative& negative, const zv_params& params);

/// The haze, with the transmission on the grid of a render's stages. Resampling may have taken that slightly out of its
/// range.
zv_haze_model GetWarpedTransmissionMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                                        const zv_level_geometry& level);
