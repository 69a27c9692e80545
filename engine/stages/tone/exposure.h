#pragma once

struct zv_exposure_params;
struct zv_render_pipe_context;

/// Exposure, whites and blacks of the 2012 process, with local exposure. The parameters need their `fToneMappedStats`.
void AppendStage_Exposure(const zv_render_pipe_context& context, const zv_exposure_params& exposure);

/// Appends nothing unless a correction sets whites or blacks.
void AppendStage_LocalWhitesBlacks(const zv_render_pipe_context& context);
