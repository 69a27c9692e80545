#pragma once

#include "render/pipe/buffer.h"

struct dng_rect;
struct zv_render_pipe_context;
class zv_pipe;
class zv_pipe_stage;

/// The end of a render: from the developed picture, which covers `sourceArea` of the stages' grid in the working space,
/// to the size, the colour space and the background of the output. While a slider is being visualised there is no
/// output sharpening, and no display of clipping.
void AppendOutputStages(const zv_render_pipe_context& context, const dng_rect& sourceArea, bool visualizing);

/// Lets a sink that maps levels as it writes take over the curve that ends the pipe, such as a display space's
/// encoding, and drops that stage, when the pipe carries `type` samples to the curve. Before the sink is appended.
void HandFinalCurveToSink(zv_pipe& pipe, zv_pipe_stage& sink, BufferType type);
