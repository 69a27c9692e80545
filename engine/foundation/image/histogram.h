#pragma once

#include <cstdint>
#include <span>

#include "foundation/core/rect.h"

class dng_image;

/// Sets each counter to how often its index occurs in one plane of an unsigned 16-bit image. Larger values are left
/// out.
void HistogramArea(const dng_image& image, const dng_rect& area, uint32_t plane, std::span<uint32_t> histogram);
