#pragma once

struct zv_adjust_params;
struct zv_render_pipe_context;

/// Whether the slider gives the clarity stage work to do.
bool NeedsGlobalClarity(const zv_adjust_params& adjust);

/// Contrast against the wider surroundings, in the mid-tones, and the local sharpness of the first process version.
/// From the 2012 process on it only takes clarity away: adding it is the tone map's work.
void AppendStage_Clarity(const zv_render_pipe_context& context);

/// The local contrast of the view's output adjustments.
void AppendStage_LocalContrast(const zv_render_pipe_context& context);
