#pragma once

#include <cstdint>

#include "foundation/core/rect.h"
#include "settings/eyes/red_eye_params.h"
#include "stages/eyes/eye_images.h"

class dng_pixel_buffer;
class zv_warp_mapping;
struct zv_render_pipe_context;

/// Repairs the red-eye and pet-eye spots of the settings, in place; appends nothing while there are none.
void AppendRedEyeStage(const zv_render_pipe_context& context);

/// One spot as the stage repairs it: in the render's pixels, with the darkening term in place of the amount.
struct zv_redeye_stage_spot {
  zv_redeye_spot fSpot;
  dng_rect fWorkArea;  ///< Six times the ellipse's bounding box, within the level.
  bool fGammaEncodeCorrection = true;
};

zv_redeye_stage_spot MakeRedEyeStageSpot(const zv_redeye_spot& spot, const zv_warp_mapping& mapping,
                                         const dng_rect& levelBounds);

/// Repairs one spot within signed 16-bit interleaved RGB samples. Returns 0, or the error that stopped it early.
int32_t CorrectRedEyesInArea(const RE::DetectorParams& params, const zv_redeye_stage_spot& spot,
                             dng_pixel_buffer& buffer);

/// Darkens the pupil and limits red around it, takes the chromaticity of the least red quarter of each pixel's
/// neighbourhood, and paints a pet's pupil. Samples are signed: s stands for the level s + 32768.
void RepairRedEyeSpot(const RE::DetectorParams& params, RE::Image<int16_t>& image, const zv_redeye_spot& spot);

struct PetPupilSample {
  float shade;
  float opacity;
};
/// The synthetic pupil at (u, v), 0..1 across its bounding box.
PetPupilSample EvaluatePetPupilTemplate(float u, float v, bool showHighlight, double highlightX, double highlightY);
