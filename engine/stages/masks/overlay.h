#pragma once

struct zv_render_pipe_context;

/// Shows what the view's overlay request names: the mask of a correction, or the outline of a spot and of its source.
/// Appends nothing for a request that names neither.
void AppendRolloverMaskStage(const zv_render_pipe_context& context);
