#pragma once

struct zv_render_pipe_context;

/// Brightens or darkens toward the corners of the picture as the sensor saw it, wherever a warp has moved them. Appends
/// nothing while the amount is 0.
void AppendStage_LensVignette(const zv_render_pipe_context& context);
