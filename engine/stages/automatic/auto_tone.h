#pragma once

#include <cstdint>

class zv_host;
class zv_negative;
struct zv_adjust_params;
struct zv_auto_tone_options;
struct zv_crop_params;
enum class zv_process_version : uint32_t;

/// Sets the six tone sliders of the adjustments' process version to suit the picture. The white must be resolved.
/// With the trained method the picture is analysed within the crop.
void ComputeAutoTone(zv_host& host, const zv_negative& negative, const zv_auto_tone_options& options,
                     zv_adjust_params& adjust, const zv_crop_params& crop);

/// Method 4 on settings of process version 5.7 or later, when the built-in weights have earned it.
bool UsesTrainedAutoTone(const zv_auto_tone_options& options, zv_process_version version);
