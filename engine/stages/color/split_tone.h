#pragma once

class zv_pipe;
struct zv_params;

/// Tints shadows and highlights; appends nothing while both saturations are 0.
void AppendStage_SplitTone(zv_pipe& pipe, const zv_params& params);
