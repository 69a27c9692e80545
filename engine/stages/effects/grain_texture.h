#pragma once

#include <memory>

class dng_image;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;
struct zv_grain_params;

/// A source of one plane of film grain about mid-grey, without bounds. A pixel depends only on its position, and on the
/// size, the roughness and the seed.
void AppendStage_GrainTexture(zv_pipe& pipe, const zv_grain_params& grain);

/// The grain of the full-size picture, reduced as that level of the picture is. Renders that ask for the same grain
/// share its pixels.
std::unique_ptr<dng_image> GetGrainImage(const zv_negative& negative, const zv_adjust_params& adjust, uint32_t level);
