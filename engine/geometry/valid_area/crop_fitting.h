#pragma once

#include <span>

#include "foundation/core/orientation.h"
#include "foundation/geometry/polygon.h"
#include "foundation/math/matrix.h"

class zv_negative;
class zv_warp_transform;
struct zv_crop_params;
struct zv_params;

/// The part of a picture that has pixels.
struct zv_valid_area {
  std::span<const zv_polygon> fPolygons;  ///< In fractions of the picture.
  double fAspect = 1;                     ///< The whole picture's.
  dng_orientation fOrientation = {};      ///< Takes the crop's coordinates to those of the polygons.
};

/// Shrinks and moves a crop, keeping its shape, until it lies within the area. With `force` it stays about its centre
/// if that has pixels, however small it becomes.
void FitToValidArea(zv_crop_params& crop, const zv_valid_area& area, bool force = false);

/// Clears a crop that is not valid or encloses no area and fits any other, as zv_crop_params::ConstrainToImage does,
/// and then keeps it within the warped picture if it asks for that.
void ConstrainCropToImage(zv_crop_params& crop, const zv_negative& negative, const zv_params& params);

/// Moves a crop by as much of `offset` as its flags and the area allow. Given a `reference`, the crop as it was before
/// a drag, it sets out from there and may slide along the outline; otherwise it moves on straight lines only.
void MoveWithinValidArea(zv_crop_params& crop, dng_point_real64 offset, const zv_crop_params* reference,
                         const zv_valid_area& area);

/// Trims a crop about its centre to a ratio of width to height, or to its inverse if that is nearer; 0 keeps it.
void SetAspectRatio(zv_crop_params& crop, double ratio, double aspect);

// Whether a render of `size` pixels, less its outermost ones, has picture behind it. The matrix takes the unit square
// of the render to that of the warped picture.

bool IsInsetSquareInside(const dng_matrix& matrix, dng_point size);
bool IsBorderInsideWarp(const zv_warp_transform* warp, const dng_matrix& matrix, dng_point size);
