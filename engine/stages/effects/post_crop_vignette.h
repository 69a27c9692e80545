#pragma once

#include <cstdint>

struct zv_render_pipe_context;

/// Darkens or lightens the picture toward the edges of its crop. The style decides where in the render this belongs;
/// `whiteLevel` is the value that stands for white there.
void AppendStage_PostCropVignette(const zv_render_pipe_context& context, double whiteLevel = 1);

/// In the units of the vignette's settings.
struct zv_vignette_sliders {
  int32_t fStyle;
  int32_t fAmount;
  int32_t fMidpoint;
  int32_t fRoundness;
  int32_t fFeather;
};

/// The same for the vignette that is part of a frame.
void AppendStage_FrameVignette(const zv_render_pipe_context& context, const zv_vignette_sliders& sliders);
