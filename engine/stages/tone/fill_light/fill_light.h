#pragma once

struct zv_adjust_params;
struct zv_render_pipe_context;

/// Whether the slider is set, in a process version that has it.
bool NeedsFillLight(const zv_adjust_params& adjust);

/// Before the 2012 process: lifts dark regions by the fill-light slider, darkens bright ones by `recoveryStops`, and
/// applies local exposure.
void AppendStage_FillLight(const zv_render_pipe_context& context, double recoveryStops);
