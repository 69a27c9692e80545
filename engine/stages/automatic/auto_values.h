#pragma once

#include "foundation/core/fingerprint.h"

class zv_host;
class zv_negative;
struct zv_params;

/// Computes the tone sliders and the grey mixer where they are unset; values that are set stay as they are. The white
/// must be resolved. The negative keeps the results for settings with the same inputs.
void ResolveAutoValues(zv_host& host, const zv_negative& negative, zv_params& params);

enum class DigestSaturation { kIncluded, kLeftOut };

/// Identifies the picture, what automatic tone depends on, and the values that it sets. Stored with the settings, it
/// tells later whether they are still the automatic ones.
dng_fingerprint ComputeAutoToneDigest(zv_host& host, const zv_negative& negative, const zv_params& params,
                                      DigestSaturation saturation = DigestSaturation::kIncluded);
