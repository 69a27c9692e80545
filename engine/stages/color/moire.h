#pragma once

struct zv_render_pipe_context;

/// Averages the colour differences where corrections ask for it. Takes three linear planes: the camera's own colours,
/// or the working space if it has four.
void AppendStage_Moire(const zv_render_pipe_context& context);
