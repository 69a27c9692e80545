#pragma once

#include <vector>

#include "foundation/math/function_1d.h"

/// A point of a curve with the slope there.
struct HermiteKnot {
  double x;
  double y;
  double slope;
};

/// The cubic that joins two knots.
double EvaluateHermiteSegment(const HermiteKnot& from, const HermiteKnot& to, double x);

/// The natural cubic spline through some points, level beyond the first and the last.
/// Add at least two points with increasing x, then Solve, then Evaluate; any other use raises kErrorProgram.
class dng_spline_solver : public dng_1d_function {
 public:
  void Reset();
  void Add(double x, double y);
  virtual void Solve();

  bool IsIdentity() const override;
  double Evaluate(double x) const override;

 protected:
  std::vector<HermiteKnot> fKnots;
  bool fSolved = false;
};

/// Gives up some smoothness so as not to overshoot between rising points. Neighbours may share their x.
class dng_monotone_spline_solver final : public dng_spline_solver {
 public:
  void Solve() override;
};
