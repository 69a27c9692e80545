#pragma once

class zv_host;
class zv_negative;
struct zv_adjust_params;
struct zv_auto_tone_options;

/// Sets the six tone sliders of the adjustments' process version to suit the picture. The white must be resolved.
void ComputeAutoTone(zv_host& host, const zv_negative& negative, const zv_auto_tone_options& options,
                     zv_adjust_params& adjust);
