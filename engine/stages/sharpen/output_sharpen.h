#pragma once

#include "settings/output/output_options.h"

class zv_pipe;

/// For pixels per inch. Unless the engine is configured to tell media apart, all get the same sharpening.
zv_output_sharpen_params MakeOutputSharpenParams(OutputMedia media, OutputSharpenLevel level, double resolution);

/// Sharpens linear RGB that has the size of the output; appends nothing while the parameters are off.
void AppendStage_OutputSharpen(zv_pipe& pipe, const zv_output_sharpen_params& params);
