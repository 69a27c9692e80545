#pragma once

#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"

class dng_host;
class zv_negative;
class zv_retouch_params;

/// Where a level's pixels may differ when one list of spots gives way to another: at the spots that went or came, and
/// at those that read from such a place. The rectangles may repeat, and may be empty.
std::vector<dng_rect> ChangedAreas(dng_host& host, const zv_negative& negative, const zv_retouch_params& before,
                                   const zv_retouch_params& after, uint32_t level = 0);
