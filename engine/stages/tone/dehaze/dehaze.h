#pragma once

struct zv_adjust_params;
struct zv_render_pipe_context;

/// Whether the slider or a correction is set, under a process version that has them.
bool NeedsDehaze(const zv_adjust_params& adjust);

/// Takes haze away, or adds more where there is some. Appends nothing unless the settings need it.
void AppendStage_Dehaze(const zv_render_pipe_context& context);
