#pragma once

#include <vector>

#include "foundation/geometry/polygon.h"

class dng_host;
class zv_negative;
class zv_warp_transform;

// The part of a picture that has pixels, as outlines in fractions of the default crop. None of these lists is ever
// empty: when nothing else is left, it holds the unit square.

/// The regions that are at least 90% opaque, with the holes that they enclose. Specks are left out.
std::vector<zv_polygon> FindTransparencyPolygons(dng_host& host, const zv_negative& negative);

/// The outlines after a warp, true to about a pixel and cut to the unit square.
std::vector<zv_polygon> WarpTransparencyPolygons(const zv_negative& negative, const zv_warp_transform& warp,
                                                 const std::vector<zv_polygon>& polygons);

/// Both in turn, remembered by the negative. The warp may be null.
std::vector<zv_polygon> GetTransparencyPolygons(dng_host& host, const zv_negative& negative,
                                                const zv_warp_transform* warp);
