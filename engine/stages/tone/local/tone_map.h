#pragma once

class zv_tile_tone_mask;
struct zv_adjust_params;
struct zv_exposure_params;
struct zv_render_pipe_context;

/// Whether highlights, shadows or positive clarity are set, for the whole picture or by a correction.
bool NeedsToneMap(const zv_adjust_params& adjust);

/// Moves each pixel by a share of what the tone mask holds for it, so that large dark and bright regions change and
/// their detail stays. Returns whether the settings needed the stage. With `tileMask`, reads the mask from that stage
/// of the same pipe.
bool AppendStage_ToneMap(const zv_render_pipe_context& context, const zv_exposure_params& exposure,
                         zv_tile_tone_mask* tileMask = nullptr);
