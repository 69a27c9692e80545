#pragma once

// Two places are compared by the pixels along the spot's outline alone.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/point.h"

class dng_image;
class dng_pixel_buffer;

/// The set pixels of an 8-bit mask that have a clear one beside them, row by row. The mask's own edge is no outline.
std::vector<dng_point> FindHardBoundary(const dng_pixel_buffer& mask);

struct zv_boundary_signature {
  /// In stops: one plane after another, each in the order of the boundary.
  std::vector<float> fSamples;
  /// For a heal, each plane's standard deviation; the samples then have their common mean taken off.
  std::vector<float> fSpreads;
  uint32_t fPlanes = 0;
  /// The points that are left out of the spreads, the mean and the comparison; empty when there are none.
  std::vector<uint8_t> fUnknown;

  /// 0 for equal signatures. Only the points that this one knows are compared.
  float Difference(const zv_boundary_signature& other) const;
};

/// The levels of the picture at `points`, sorted by row, moved by `offset`; no brightness is taken off.
zv_boundary_signature SampleLevels(std::span<const dng_image* const> layers, std::span<const dng_point> points,
                                   dng_point offset);

/// `layers` are the picture and the images that lie over it, the topmost last. What none of them covers is black.
/// The points of `unknown` count for nothing.
zv_boundary_signature SampleBoundary(std::span<const dng_image* const> layers, std::span<const dng_point> boundary,
                                     dng_point offset, bool heal, std::span<const uint8_t> unknown = {});

/// The spot's own signature, in which the points that stand out from the rest of the outline are unknown: the
/// crossings of a mark that the spot covers only in part.
zv_boundary_signature SampleOwnBoundary(std::span<const dng_image* const> layers, std::span<const dng_point> boundary,
                                        bool heal);
