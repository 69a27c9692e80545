/*
 * Evaluates one-dimensional functions and finds their inverses. The base class inverts by repeated
 * evaluation, while the piecewise curve uses one segment search in both directions, with its x and
 * y lists exchanged for the inverse. That search relies on ascending values and checks nothing
 * itself. The Bezier arc first solves for its parameter at x, then computes y from it.
 */
#include "foundation/math/function_1d.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/math/roots.h"
#include "foundation/streams/stream.h"

namespace {

/// Interpolates within the segment that holds the value, or continues the nearest one. Needs two points.
double InterpolateSegment(const std::vector<double>& from, const std::vector<double>& to, double value) {
  // Leaving the end points out of the search keeps both indices valid and sends outside values to
  // the first or last segment.
  const size_t upper = std::lower_bound(from.begin() + 1, from.end() - 1, value) - from.begin();
  const size_t lower = upper - 1;
  if (value == from[upper]) return to[upper];
  // Reached only beyond a flat end segment; the mean avoids dividing by zero.
  if (from[lower] == from[upper]) return (to[lower] + to[upper]) / 2;
  return to[lower] + (value - from[lower]) * (to[upper] - to[lower]) / (from[upper] - from[lower]);
}

}  // namespace

double dng_1d_function::EvaluateInverse(double y) const {
  constexpr int kMaxSteps = 30;
  constexpr double kSmallestRise = 1e-10;

  double x0 = 0, y0 = Evaluate(x0);
  double x1 = 1, y1 = Evaluate(x1);
  // The rise is tested before it becomes a divisor, so a function with equal values at 0 and 1
  // returns 1 at once. For x squared and y = 0.25 the first tries are 0.25 and 0.4.
  for (int step = 0; step < kMaxSteps && std::abs(y1 - y0) >= kSmallestRise; ++step) {
    const double next = Clamp01(x1 + (y - y1) * (x1 - x0) / (y1 - y0));
    x0 = std::exchange(x1, next);
    y0 = std::exchange(y1, Evaluate(next));
  }
  return x1;
}

const dng_1d_identity& dng_1d_identity::Get() {
  // Never destroyed: the engine's threads may still be rendering while the process exits.
  static const auto& identity = *new dng_1d_identity;
  return identity;
}

double dng_1d_concatenate::Evaluate(double x) const { return fSecond.Evaluate(Clamp01(fFirst.Evaluate(x))); }

void dng_piecewise_linear::Add(double x, double y) {
  fX.push_back(x);
  fY.push_back(y);
}

void dng_piecewise_linear::Reset() {
  fX.clear();
  fY.clear();
}

bool dng_piecewise_linear::IsIdentity() const { return fX.size() == 2 && fX[0] == 0 && fX[1] == 1 && fY == fX; }

double dng_piecewise_linear::Evaluate(double x) const {
  Require(!fX.empty(), "Too few points");
  // The negated test also sends NaN to the first point.
  if (!(x > fX.front())) return fY.front();
  if (!(x < fX.back())) return fY.back();
  return InterpolateSegment(fX, fY, x);
}

double dng_piecewise_linear::EvaluateInverse(double y) const {
  Require(fX.size() >= 2, "Too few points");
  // Unlike Evaluate, this extrapolates: through (0, 0.2) and (1, 0.8), y = 0 gives x = -1/3.
  return InterpolateSegment(fY, fX, y);
}

void dng_piecewise_linear::PutFingerprintData(dng_stream& stream) const {
  stream.PutText("dng_piecewise_linear");
  if (fX.size() < 2) return;
  for (size_t i = 0; i < fX.size(); ++i) {
    stream.Put_real64(fX[i]);
    stream.Put_real64(fY[i]);
  }
}

zv_quadratic_bezier::zv_quadratic_bezier(double x0, double y0, double x1, double y1, double x2, double y2)
    : fX0(x0), fY0(y0), fX1(x1), fY1(y1), fX2(x2), fY2(y2) {
  if (fX0 > fX2) {
    std::swap(fX0, fX2);
    std::swap(fY0, fY2);
  }
  // Strict order makes x rise steadily along the arc, so one parameter belongs to each x.
  Require(fX0 < fX1 && fX1 < fX2, "Bad order of x0, x1, x2");
}

double zv_quadratic_bezier::Evaluate(double x) const {
  if (x <= fX0) return fY0;
  if (x >= fX2) return fY2;

  // Exactly one root lies within 0..1, but rounding may put it just outside.
  const dng_vector roots = SolveQuadratic(fX0 - 2 * fX1 + fX2, 2 * fX1 - 2 * fX0, fX0 - x);
  // For x positions 0, 0.25, 1 and x = 0.5 the roots are about 0.618 and -1.618; the one nearer
  // 0.5 is on the arc.
  const double* central = std::ranges::min_element(roots, {}, [](double root) { return std::abs(root - 0.5); });
  const double t = roots.IsEmpty() ? 1 : Clamp01(*central);
  return Square(1 - t) * fY0 + 2 * t * (1 - t) * fY1 + t * t * fY2;
}

bool Is1DNearIdentity(const dng_1d_function& function, double tolerance, uint32_t count) {
  if (function.IsIdentity()) return true;
  // The 64-bit counter lets the loop end even at the largest count.
  for (uint64_t i = 0; i <= count; ++i) {
    const double x = i / (count + 1.0);
    // Written so that a NaN result counts as a mismatch.
    if (!(std::abs(x - function.Evaluate(x)) <= tolerance)) return false;
  }
  return true;
}
