#pragma once

// Steps between the levels of noise reduction. Each level has coordinates of its own, in which sample n lies on sample
// 2n of the next finer one, wherever the tile is. For signed 16-bit samples and for floats.

#include "stages/detail/tile_plane.h"

/// What `PyramidDown` reads of the finer level for an area of the coarser.
inline dng_rect FineAreaFor(const dng_rect& coarse) { return PixelsOf(coarse, 2).Padded(2); }

/// What `PyramidUp` reads of the coarser level for an area of the finer.
inline dng_rect CoarseAreaFor(const dng_rect& fine) { return CellsOf(fine, 2).Padded(1); }

/// Fills `area` of the coarser level.
template <typename T>
void PyramidDown(zv_pipe_worker& worker, const zv_tile_plane<T>& fine, PlaneView<T> coarse, const dng_rect& area);

/// The coarser level enlarged over `area` of the finer, in the worker's scratch.
template <typename T>
zv_tile_plane<T> PyramidUp(zv_pipe_worker& worker, const zv_tile_plane<T>& coarse, const dng_rect& area);

/// A quarter of what `PyramidUp` gives, as the filter makes it of the coarser samples put at the even positions with
/// black between them. Four times this and twice a detail band make the finer level again.
template <typename T>
zv_tile_plane<T> PyramidUpQuarter(zv_pipe_worker& worker, const zv_tile_plane<T>& coarse, const dng_rect& area);
