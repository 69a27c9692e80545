#pragma once

// Estimates of a bad pixel of a Bayer mosaic that follow the edges around it: each takes the mean of the pairs of
// pixels that lie across it in the directions of least change.

#include <cstddef>
#include <cstdint>

/// The samples around one pixel.
struct Neighbourhood {
  int32_t operator()(int32_t row, int32_t col) const { return fCenter[row * fRowStep + col * fColStep]; }

  const uint16_t* fCenter;
  ptrdiff_t fRowStep;
  ptrdiff_t fColStep;
};

/// Reads two pixels in every direction.
uint16_t RepairIsolatedPoint(const Neighbourhood& around, bool isGreen);
/// Reads four, but none of the pixel's own column.
uint16_t RepairColumnPixel(const Neighbourhood& around, bool isGreen);
