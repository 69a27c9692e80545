#pragma once

// The four sharpening sliders. While one of them is visualised, the stages show in grey what it does.

class zv_pipe;
struct zv_params;
struct zv_render_pipe_context;

/// Whether the sharpening of the 2010 process and later has anything to do or to show.
bool NeedsSharpen3(const zv_params& params);
/// Whether it would show something in place of the picture.
bool HasV57SharpenView(const zv_params& params);

/// Sharpens linear RGB, and honours local sharpness: below -0.5 that blurs.
void AppendStage_Sharpen3(const zv_render_pipe_context& context);

/// For the first process version. Sharpens plane 0 of luma and chroma, which must be at full size.
void AppendStage_Sharpen2(zv_pipe& pipe, const zv_params& params, double baselineSharpness);
