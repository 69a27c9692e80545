#pragma once

class zv_host;
class zv_negative;
struct zv_adjust_params;

/// Sets the grey mixer so that the colours which differ most within the picture also differ most in grey.
void ComputeAutoGrayMix(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust);
