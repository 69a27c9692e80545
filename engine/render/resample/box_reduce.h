#pragma once

#include <cstdint>

#include "foundation/core/point.h"

class zv_pipe;

/// Reduces by whole factors: each pixel is the mean of a block, the blocks starting at (0, 0).
void AppendStage_BoxReduce(zv_pipe& pipe, dng_point factors, uint32_t planes);
