#pragma once

// A heal takes its texture from the source, and its brightness and colour from the surroundings of the spot.

#include "stages/retouch/methods/transfer.h"

enum class HealMethod : int32_t;

/// How far beyond the shape's bounds a heal may read, in both images.
inline constexpr int32_t kHealSpotPadding = 32;

/// `imageBounds` are those of the whole picture, of which the two images may hold only a part.
void HealSpot(dng_host& host, const dng_image& source, dng_image& destination, const zv_spot_transfer& transfer,
              const dng_rect& imageBounds, HealMethod method, uint32_t healVersion);
