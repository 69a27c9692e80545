/*
 * Lists the offsets at which a source for a spot may be sought. Directions come first, then for
 * each the distance at which the shape no longer overlaps itself, and finally offsets at growing
 * multiples of that distance. One jitter state runs through the calls and advances with each draw,
 * so the same state and order of calls give the same list.
 */
#include "stages/retouch/search/candidates.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/image/pixel_buffer.h"

namespace {

dng_point Step(dng_point_real64 direction, double distance) {
  return {RoundTo<int32_t>(direction.v * distance), RoundTo<int32_t>(direction.h * distance)};
}

// Compares the mask with itself moved by `shift`, within the part the two rectangles share. The
// smaller of two samples is nonzero only where both are set; a row is gathered without branching
// and tested once at its end.
bool Collides(const dng_pixel_buffer& mask, dng_point shift) {
  const dng_rect both = mask.Area() & (mask.Area() + shift);
  const size_t width = both.W();
  for (int32_t row = both.t; row < both.b; ++row) {
    const uint8_t* here = mask.Pixel<uint8_t>(row, both.l);
    const uint8_t* moved = mask.Pixel<uint8_t>(row - shift.v, both.l - shift.h);
    uint8_t shared = 0;
    for (size_t col = 0; col < width; ++col) shared |= std::min(here[col], moved[col]);
    if (shared) return true;
  }
  return false;
}

// Halves the interval between a distance taken as colliding and one known to be clear until they
// are less than a pixel apart, and returns the clear one. It starts where the bounding boxes part:
// a width of 9 and a horizontal share of 0.5 give 10 / 0.5 = 20. An axis without movement counts
// as infinite, which leaves the choice to the other.
double ClearanceDistance(dng_point_real64 direction, const dng_pixel_buffer& mask) {
  const auto boxClearance = [](uint32_t side, double share) {
    return share == 0 ? HUGE_VAL : std::abs((side + 1) / share);
  };
  double colliding = 0;
  double clear = std::min(boxClearance(mask.Area().W(), direction.h), boxClearance(mask.Area().H(), direction.v));
  while (clear - colliding >= 1) {
    const double middle = (colliding + clear) / 2;
    (Collides(mask, Step(direction, middle)) ? colliding : clear) = middle;
  }
  return clear;
}

}  // namespace

// The product is formed in 64 bits, so it cannot overflow. State 1 becomes 16807, which yields
// about 0.256; state 0 would stay 0 for good. Both 0 and 1 can be returned.
double zv_search_jitter::Draw() {
  constexpr uint64_t kMultiplier = 16807;
  constexpr uint64_t kModulus = INT32_MAX;
  fState = static_cast<uint32_t>(fState * kMultiplier % kModulus);
  return (fState & UINT16_MAX) / double{UINT16_MAX};
}

std::vector<dng_point_real64> MakeSearchDirections(uint32_t count, zv_edge_flags cut, zv_search_jitter& jitter) {
  std::vector<dng_point_real64> directions = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (uint32_t index = 0; index < count; ++index) {
    // Jitter turns a direction by at most half a step either way.
    const double steps = index + (jitter.IsActive() ? jitter.Draw() - 0.5 : 0);
    const double angle = 2 * std::numbers::pi * steps / count;
    directions.emplace_back(std::sin(angle), std::cos(angle));
  }
  // Drops directions that lead out through a cut side. This comes after all the draws, so the cut
  // sides do not alter the jitter sequence.
  std::erase_if(directions, [&](dng_point_real64 d) {
    return (cut.fTop && d.v < 0) || (cut.fLeft && d.h < 0) || (cut.fBottom && d.v > 0) || (cut.fRight && d.h > 0);
  });
  return directions;
}

std::vector<double> ShapeClearanceDistances(std::span<const dng_point_real64> directions,
                                            const dng_pixel_buffer& mask) {
  std::vector<double> distances;
  for (const dng_point_real64 direction : directions) distances.push_back(ClearanceDistance(direction, mask));
  return distances;
}

std::vector<dng_point> MakeCandidates(std::span<const dng_point_real64> directions, std::span<const double> clearances,
                                      zv_search_jitter& jitter) {
  constexpr std::array<double, 5> kRings = {1, std::numbers::sqrt2, 2, 4, 8};
  Require(directions.size() == clearances.size(), "Mismatch directions and clearances");

  std::vector<dng_point> candidates;
  for (size_t ring = 0; ring < kRings.size(); ++ring) {
    // A jittered ring reaches halfway to its neighbours, in proportion.
    const double inner = std::sqrt(kRings[ring] * kRings[ring == 0 ? 0 : ring - 1]);
    // The limits are geometric means with the neighbouring rings: ring 2 spans about 1.68 to 2.83.
    // The first and last rings use themselves as the missing neighbour, so factors stay between 1
    // and 8.
    const double outer = std::sqrt(kRings[ring] * kRings[std::min(ring + 1, kRings.size() - 1)]);
    for (size_t index = 0; index < directions.size(); ++index) {
      // A direction without a positive clearance is skipped before it can use up a draw.
      if (!(clearances[index] > 0)) continue;
      const double factor = jitter.IsActive() ? Lerp(inner, outer, jitter.Draw()) : kRings[ring];
      candidates.push_back(Step(directions[index], factor * clearances[index]));
    }
  }
  return candidates;
}
