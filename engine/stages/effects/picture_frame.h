#pragma once

#include "foundation/math/matrix.h"

struct zv_level_geometry;

/// From the pixels (v, h, 1) of the stages' grid to those of level 0, counted from the corner of its crop area. Effects
/// that are placed through it fall alike on a preview and on the saved picture.
dng_matrix GridToFullSize(const zv_level_geometry& level);
