#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/core/rect.h"

class dng_host;
class zv_negative;
struct zv_params;
struct zv_retouch_area;

/// Keeps the source of a spot within the same region, such as a face, and off some parts of it. The rectangles are in
/// fractions of the picture.
struct RetouchSourceRegion {
  dng_rect_real64 fRegion;
  std::array<dng_rect_real64, 3> fAvoided;
};

/// The centre of the place nearby whose outline looks most like that of the spot, if there is room for any. The picture
/// is seen with the spots of `params` applied, and a place within their crop is preferred.
std::optional<dng_point_real64> FindRetouchSource(dng_host& host, const zv_negative& negative, const zv_params& params,
                                                  const zv_retouch_area& spot,
                                                  std::span<const RetouchSourceRegion> regions = {});

/// The spot at `index` of the settings' list, with a source found for it on the picture as the spots before it leave
/// it; failing that, in the middle of the crop. Its seed moves on, so asking again tries other places.
zv_retouch_area FindSource(dng_host& host, const zv_negative& negative, const zv_params& params, uint32_t index);

/// Does that for every spot that has no source.
void FindMissingSources(dng_host& host, const zv_negative& negative, zv_params& params);
