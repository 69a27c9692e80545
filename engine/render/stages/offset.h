#pragma once

#include <cstdint>

#include "foundation/core/point.h"

class zv_pipe;

/// Moves the picture by whole pixels, at no cost: output p is input p - offset. Appends nothing for (0, 0).
void AppendStage_Offset(zv_pipe& pipe, dng_point offset, uint32_t planes);
