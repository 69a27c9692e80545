#pragma once

#include <cstdint>

class zv_pipe;

/// Writes log2(value + offset), where the value is the sample less its black level. Values below 0 are mirrored about
/// log2(offset); NaN counts as 0.
void AppendStage_LinearToLog2(zv_pipe& pipe, uint32_t planes, double offset, double blackLevel = 0.0);

/// The inverse. `clamp` pins the results to 0..1.
void AppendStage_Log2ToLinear(zv_pipe& pipe, uint32_t planes, double offset, double blackLevel, bool clamp);
