#pragma once

struct zv_render_pipe_context;

/// Blurs where corrections ask for it, all over with the width that the strongest of them asks for.
void AppendStage_LocalBlur(const zv_render_pipe_context& context);

/// Blurs all of the picture, while the settings ask for it.
void AppendStage_FullBlur(const zv_render_pipe_context& context);
