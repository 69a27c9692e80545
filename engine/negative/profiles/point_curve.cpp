/*
 * Checks a tone curve's points and feeds them to a spline solver; Solve does not call IsValid
 * itself.
 */
#include "negative/profiles/point_curve.h"

#include "foundation/math/spline.h"

bool dng_point_curve::IsValid() const {
  // Starting below zero admits a first input of 0, while repeated inputs fail.
  double previousInput = -1;
  for (const dng_point_real64& point : fCoord) {
    const bool inSquare = point.h >= 0 && point.h <= 1 && point.v >= 0 && point.v <= 1;
    if (!inSquare || point.h <= previousInput) return false;
    previousInput = point.h;
  }
  return fCoord.size() >= 2;
}

void dng_point_curve::Solve(dng_spline_solver& solver) const {
  solver.Reset();
  for (const dng_point_real64& point : fCoord) solver.Add(point.h, point.v);
  solver.Solve();
}
