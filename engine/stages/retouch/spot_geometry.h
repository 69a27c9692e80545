#pragma once

// Where a spot lies in the pixels of a level of a negative.

#include <cstdint>
#include <memory>

#include "foundation/geometry/shape.h"

class dng_host;
class zv_negative;
struct zv_retouch_area;

/// Null for a spot without masks.
std::unique_ptr<zv_shape> MakeShape(dng_host& host, const zv_negative& negative, const zv_retouch_area& spot,
                                    uint32_t level = 0);

/// From the spot to its source, on a picture that fills `bounds`.
dng_point SourceOffset(const zv_retouch_area& spot, const dng_rect& bounds);

/// The pixels that a spot changes, and those on which its result depends.
struct zv_spot_footprint {
  zv_spot_footprint(dng_host& host, const zv_negative& negative, const zv_retouch_area& spot, uint32_t level = 0);

  bool Reads(const dng_rect& area) const { return (fSurroundings & area).NotEmpty() || (fSource & area).NotEmpty(); }

  dng_rect fBounds;
  dng_rect fSurroundings;  ///< The bounds, with the margin that a heal must meet.
  dng_rect fSource;        ///< The surroundings, moved to the source.
  dng_point fOffset;
};

/// The centre of the spot's masks, in which a stroke counts once for each dab; (-1, -1) where there is none.
dng_point_real64 MaskCentroid(const zv_retouch_area& spot, double aspect);
