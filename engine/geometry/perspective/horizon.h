#pragma once

#include <cstdint>

#include "geometry/perspective/solver_math.h"

namespace trla {

class SegmentDetector;
class TrulineData;

struct Horizon {
  bool found = false;
  Vec3 normal{};  ///< (a, b, 0), the summed unit normals of the longest near-horizontal groups.
};
/// A dominant, near-horizontal straight or gently curved edge among the detector's segments, which are sorted
/// longest first; `tolerance` in pixels. The segments' groups are shared among `threads`.
Horizon DetectHorizon(const SegmentDetector& detector, float tolerance, uint32_t threads = 1);

/// Without a usable calibration: a camera whose only vanishing point is the horizon's direction, or a neutral one.
void HandleDegenerateCase(TrulineData& state);

}  // namespace trla
