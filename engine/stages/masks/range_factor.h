#pragma once

#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"

class dng_image;
class zv_pipe_worker;
struct zv_range_mask;

/// Multiplies a mask by how well the range-mask map, of three planes, lies within the range. `src` may be `dst`. Raises
/// kErrorProgram for a range that is neither one of colour nor one of luminance.
void ApplyRangeMask(zv_pipe_worker& worker, const zv_range_mask& range, const dng_image& map, const dng_rect& area,
                    PlaneView<const float> src, PlaneView<float> dst);
