#pragma once

struct zv_render_pipe_context;

/// Lays the textures of the blended looks over the picture, one after another. One whose file is missing is left out.
void AppendStage_BlendLooks(const zv_render_pipe_context& context);
