#pragma once

#include <cstdint>

#include "geometry/perspective/solver_images.h"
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

/// The long side of the picture that the horizon is looked for in.
inline constexpr float kHorizonSide = 640;
/// The segments that the horizon is looked for among: those of the working image at `kHorizonSide` pixels on its
/// long side.
/// `detector` must be made on `reduced`.
void DetectHorizonSegments(const TrulineData& state, GrayImage& reduced, SegmentDetector& detector);

/// Without a usable calibration: a camera whose only vanishing point is the horizon's direction, or a neutral one.
/// `segments` are those of `DetectHorizonSegments` when they are found already.
void HandleDegenerateCase(TrulineData& state, const SegmentDetector* segments = nullptr);

}  // namespace trla
