#pragma once

#include "foundation/core/rect.h"

class dng_vector;
class zv_pipe;

/// Paints everything outside `inner` in one colour, a value for each plane. The earlier stages run inside it only.
void AppendStage_SolidFrame(zv_pipe& pipe, const dng_rect& inner, const dng_vector& color);
