#pragma once

#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/image/pixel_type.h"

/// What a cached result looks like.
struct zv_cache_image_spec {
  dng_rect fBounds;
  PixelType fPixelType = PixelType::kUint16;
  uint32_t fPlanes = 1;
  /// Whoever needs a pixel has at least so many around it computed; 0 stands for one tile.
  uint32_t fMinCellPixels = 0;
};

/// A number that no other call gives. A fingerprint begins with that of its kind, which keeps the kinds apart:
/// `static const uint32_t kKind = AssignCacheKindID();`
uint32_t AssignCacheKindID();
