/*
 * Fits cubic curves through knots and evaluates them. Both solvers only fill in the slope of each
 * knot, working from the chords between neighbours; EvaluateHermiteSegment then turns two knots
 * and their slopes into a value. Evaluate serves both and needs fSolved, which Solve sets and
 * Reset and Add clear.
 */
#include "foundation/math/spline.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"

namespace {

double Chord(const HermiteKnot& from, const HermiteKnot& to) {
  constexpr double kNudge = 1e-8;
  const double rise = to.y - from.y;
  return to.x == from.x ? (rise + kNudge) / kNudge : rise / (to.x - from.x);
}

}  // namespace

double EvaluateHermiteSegment(const HermiteKnot& from, const HermiteKnot& to, double x) {
  const double width = to.x - from.x;
  const double done = (x - from.x) / width;
  const double left = (to.x - x) / width;
  return (from.y * (2 - left + done) + from.slope * width * done) * (left * left) +
         (to.y * (2 - done + left) - to.slope * width * left) * (done * done);
}

void dng_spline_solver::Reset() {
  fKnots.clear();
  fSolved = false;
}

void dng_spline_solver::Add(double x, double y) {
  fKnots.push_back({x, y, 0});
  fSolved = false;
}

// A continuous second derivative, zero at both ends, ties each slope to those of its neighbours:
//   below s[j-1] + s[j] + above s[j+1] = target.
// The system is tridiagonal, so one sweep forward and one back solve it.
void dng_spline_solver::Solve() {
  Require(fKnots.size() >= 2, "Too few points");
  Require(std::ranges::adjacent_find(fKnots, std::ranges::greater_equal(), &HermiteKnot::x) == fKnots.end(),
          "Spline points out of order");

  const size_t last = fKnots.size() - 1;
  std::vector<double> above(fKnots.size());
  above[0] = 0.5;
  fKnots[0].slope = 1.5 * Chord(fKnots[0], fKnots[1]);
  for (size_t j = 1; j <= last; ++j) {
    const HermiteKnot& previous = fKnots[j - 1];
    HermiteKnot& knot = fKnots[j];
    // Each neighbour is weighted by the width of the interval on the other side, and the two
    // weights sum to 0.5: with knots at 0, 1 and 4, below is 3 / 8 and above 1 / 8.
    const double below = j == last ? 0.5 : (fKnots[j + 1].x - knot.x) / (2 * (fKnots[j + 1].x - previous.x));
    above[j] = 0.5 - below;
    const double target = 3 * (below * Chord(previous, knot) + (j == last ? 0 : above[j] * Chord(knot, fKnots[j + 1])));

    // Both factors are at most 0.5, so the pivot is at least 0.75.
    const double pivot = 1 - above[j - 1] * below;
    above[j] /= pivot;
    knot.slope = (target - previous.slope * below) / pivot;
  }
  for (size_t j = last; j-- > 0;) fKnots[j].slope -= above[j] * fKnots[j + 1].slope;
  fSolved = true;
}

bool dng_spline_solver::IsIdentity() const {
  return fKnots.size() == 2 && fKnots[0].x == 0 && fKnots[0].y == 0 && fKnots[1].x == 1 && fKnots[1].y == 1;
}

double dng_spline_solver::Evaluate(double x) const {
  Require(fSolved, "The spline is not solved");
  // Written as a negation so that a NaN gets the first value.
  if (!(x > fKnots.front().x)) return fKnots.front().y;
  if (!(x < fKnots.back().x)) return fKnots.back().y;
  // The ends are left out of the search, so upper[-1] exists and the last knot is the fallback. Of
  // knots that share an x the first is found, so a segment without width is not evaluated.
  const auto upper = std::ranges::lower_bound(fKnots.begin() + 1, fKnots.end() - 1, x, {}, &HermiteKnot::x);
  return x == upper->x ? upper->y : EvaluateHermiteSegment(upper[-1], *upper, x);
}

// After Fritsch and Carlson: a segment is monotone while its two slopes, in units of its chord, lie within a circle
// of radius 3.
void dng_monotone_spline_solver::Solve() {
  Require(fKnots.size() >= 2, "Too few points");
  const size_t last = fKnots.size() - 1;
  const auto chord = [this](size_t k) { return Chord(fKnots[k], fKnots[k + 1]); };

  fKnots[0].slope = chord(0);
  for (size_t k = 1; k < last; ++k) fKnots[k].slope = (chord(k - 1) + chord(k)) / 2;
  fKnots[last].slope = chord(last - 1);

  for (size_t k = 0; k < last; ++k) {
    double& start = fKnots[k].slope;
    double& end = fKnots[k + 1].slope;
    if (chord(k) == 0 || start == 0 || end == 0) {
      start = end = 0;
    } else if (const double radius = std::hypot(start / chord(k), end / chord(k)); radius > 3) {
      // Slopes of 4 and 3 chords have radius 5 and shrink to 2.4 and 1.8.
      start *= 3 / radius;
      end *= 3 / radius;
    }
  }
  fSolved = true;
}
