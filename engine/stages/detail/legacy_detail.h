#pragma once

// The first process version sharpens and reduces noise in luma and chroma, and only at full size.

class zv_negative;
struct zv_params;

bool LegacyNoiseReductionApplies(bool fullSize, const zv_negative& negative, const zv_params& params);
bool LegacySharpeningApplies(bool fullSize, const zv_params& params);
