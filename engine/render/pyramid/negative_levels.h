#pragma once

#include <optional>

#include "foundation/core/rect.h"

/// The bounds of the negative's level that follows one with this area; nothing when that one is small enough.
std::optional<dng_rect> NextLevelBounds(const dng_rect& area);
