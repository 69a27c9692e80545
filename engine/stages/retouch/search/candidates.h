#pragma once

// The places at which a spot's source is looked for.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/rect.h"
#include "stages/retouch/methods/relaxation.h"

class dng_pixel_buffer;

/// Jitters the search, so that each seed tries other places. It is the minimal-standard generator.
class zv_search_jitter {
 public:
  /// Seed 0 switches it off.
  explicit zv_search_jitter(int32_t seed) : fState(static_cast<uint32_t>(seed)), fActive(seed != 0) {}

  bool IsActive() const { return fActive; }
  /// From 0 to 1.
  double Draw();

 private:
  uint32_t fState;
  bool fActive;
};

/// Unit vectors: the four axes, and `count` more around the circle; but none toward a side on which the picture's edge
/// cuts the spot.
std::vector<dng_point_real64> MakeSearchDirections(uint32_t count, zv_edge_flags cut, zv_search_jitter& jitter);

/// For each direction, how far an 8-bit mask must move to be clear of itself.
std::vector<double> ShapeClearanceDistances(std::span<const dng_point_real64> directions, const dng_pixel_buffer& mask);

/// Offsets in five rings, from one clearance to eight, the nearest ring first.
std::vector<dng_point> MakeCandidates(std::span<const dng_point_real64> directions, std::span<const double> clearances,
                                      zv_search_jitter& jitter);
