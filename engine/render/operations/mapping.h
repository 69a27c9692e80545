#pragma once

// Changes to every sample of an image.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/rect.h"

class dng_host;
class dng_image;

/// Replace each sample x by `table[x]`, in place.
void MapArea8(dng_host& host, dng_image& image, const dng_rect& area, std::span<const uint8_t, 256> table,
              uint32_t plane, uint32_t planes);
void MapArea16(dng_host& host, dng_image& image, const dng_rect& area, std::span<const uint16_t, 65536> table,
               uint32_t plane, uint32_t planes);

/// A float copy, with integer samples scaled to 0..1.
std::unique_ptr<dng_image> CloneImage32(dng_host& host, const dng_image& image);
