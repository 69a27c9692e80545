#pragma once

#include <cstdint>

#include "foundation/core/point.h"

inline constexpr uint32_t kMaxPictureSide = 65000;

/// Every reader calls this before it allocates for a size that a file gave. Raises kErrorUnsupportedSize for a side
/// above the limit or more pixels than the engine is configured for, and kErrorBadFormat for an empty picture.
dng_point CheckedPictureSize(uint64_t height, uint64_t width);

/// Width over height. Pixels beyond these limits are split in two when the full image is made.
inline constexpr double kNarrowestPixel = 5.0 / 9.0;
inline constexpr double kWidestPixel = 1.8;
