#pragma once

class zv_host;
class zv_negative;
struct zv_adjust_params;

/// Sets exposure, shadows, brightness, contrast, fill light and recovery of the processes before 2012, from histograms.
/// Without the detailed analysis, brightness is estimated roughly and there is no fill light.
void ComputeLegacyAutoTone(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust, bool detailed);
