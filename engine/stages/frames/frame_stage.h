#pragma once

#include "foundation/core/rect.h"

struct zv_render_pipe_context;

/// The frame's vignettes become vignette stages; appends nothing for a frame without one.
void ApplyVignetteFrames(const zv_render_pipe_context& context);

/// Draws the other parts of the frame, in the order of the settings, onto a render of `renderSize`. `cropApplied` says
/// that the render's own transform has cropped and straightened the picture already, so that the frame surrounds all
/// of the render; otherwise it surrounds the crop. Appends nothing for a frame that draws nothing.
void AppendFrameStages(const zv_render_pipe_context& context, dng_point renderSize, bool cropApplied);
