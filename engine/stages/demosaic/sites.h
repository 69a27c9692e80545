#pragma once

// Places in a Bayer mosaic of the canonical form: red where the row and the column are even, blue where both are odd.

#include <cstdint>

#include "foundation/core/rect.h"

constexpr bool IsEven(int32_t coordinate) { return (coordinate & 1) == 0; }
constexpr bool IsGreen(dng_point site) { return IsEven(site.v) != IsEven(site.h); }

/// 0 for red, 1 for green and 2 for blue.
constexpr uint32_t ColorAt(dng_point site) { return uint32_t((site.v & 1) + (site.h & 1)); }

void ForEachSite(const dng_rect& area, auto visit) {
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) visit(dng_point(row, col));
  }
}
