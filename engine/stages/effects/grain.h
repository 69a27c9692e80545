#pragma once

struct zv_render_pipe_context;

/// Lays film grain over the picture, and softens it under coarse grain. Appends nothing while the amount is 0.
void AppendGrainStages(const zv_render_pipe_context& context);
