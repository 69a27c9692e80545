#pragma once

#include <vector>

#include "foundation/core/point.h"

class dng_spline_solver;

/// The points of a tone curve: h is the input and v the output. The identity at first.
class dng_point_curve {
 public:
  /// At least two points, all within the unit square, with rising inputs.
  bool IsValid() const;
  void SetInvalid() { fCoord.clear(); }

  /// Makes the solver the spline through the points.
  void Solve(dng_spline_solver& solver) const;

  bool operator==(const dng_point_curve&) const = default;

  std::vector<dng_point_real64> fCoord = {{0, 0}, {1, 1}};
};
