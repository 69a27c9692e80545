#pragma once

#include <cstdint>

#include "foundation/core/rect.h"

class zv_pipe;

/// Repeats the edge pixels of `bounds` beyond them, as an image that the pipe reads does, so that what the stages so
/// far compute beyond the bounds is never seen. The earlier stages run inside the bounds only.
void AppendStage_RepeatEdges(zv_pipe& pipe, const dng_rect& bounds, uint32_t planes);
