#pragma once

#include <vector>

#include "geometry/perspective/solver_math.h"

namespace trla {

class TrulineData;

/// Samples candidate vanishing points from pairs of segments, measures every segment against every candidate, and
/// chooses the few that together explain the segments best. Needs at least two segments.
void EstimateVanishingPoints(TrulineData& state);

/// For each segment, the distance of its first end point from the line that joins `v` to its midpoint, at most `cap`.
std::vector<double> SegmentResiduals(const std::vector<Vec3>& p1, const std::vector<Vec3>& p2, const Vec3& v,
                                     double cap);

}  // namespace trla
