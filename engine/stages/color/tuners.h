#pragma once

// The colour mixer and vibrance, and the local corrections that are applied along with them. Each function appends
// nothing while all that it would apply is at rest.

struct zv_exposure_params;
struct zv_render_pipe_context;

/// The mixer and vibrance, with local saturation, contrast and, before the 2012 process, brightness.
void AppendStage_HSLTuner(const zv_render_pipe_context& context, const zv_exposure_params& exposure);

/// The mixer and vibrance of the view's output adjustments.
void AppendStage_SecondaryHSLTuner(const zv_render_pipe_context& context);

/// For a black-and-white picture: only local contrast and brightness.
void AppendStage_LuminanceTuner(const zv_render_pipe_context& context, const zv_exposure_params& exposure);

void AppendStage_LocalColorToning(const zv_render_pipe_context& context);
