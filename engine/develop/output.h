#pragma once

struct dng_rect;
struct zv_render_pipe_context;

/// The end of a render: from the developed picture, which covers `sourceArea` of the stages' grid in the working space,
/// to the size, the colour space and the background of the output. While a slider is being visualised there is no
/// output sharpening, and no display of clipping.
void AppendOutputStages(const zv_render_pipe_context& context, const dng_rect& sourceArea, bool visualizing);
