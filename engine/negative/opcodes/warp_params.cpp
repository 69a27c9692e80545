/*
 * Maps positions in a corrected image back to the source, by a radial curve per plane and, in the
 * rectilinear model, a tangential shift. The base class keeps the coefficients and the centre,
 * checks them, and inverts the radial curve through the virtual Evaluate. The two models supply
 * that curve and bound how far apart in the source two nearby destination points can fall. IsValid
 * has to pass before the loops over fPlanes run, as these index fixed arrays without a check of
 * their own.
 */
#include "negative/opcodes/warp_params.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/math/function_1d.h"
#include "foundation/math/roots.h"
#include "negative/negative.h"

namespace {

double Cubic(const dng_warp_params::Radial& k, double x) { return k[0] + x * (k[1] + x * (k[2] + x * k[3])); }

bool AreFinite(const auto& planes, uint32_t count) {
  return std::ranges::all_of(std::span(planes).first(count), [](const auto& coefficients) {
    return std::ranges::all_of(coefficients, [](double k) { return std::isfinite(k); });
  });
}

void Propagate(auto& planes, uint32_t from, uint32_t to) {
  for (uint32_t plane = from; plane < std::min(to, kMaxColorPlanes); ++plane) planes[plane] = planes[0];
}

// Holds a reference to the parameters, so it must not outlive them; EvaluateInverse keeps it for
// one expression.
class RadialFunction final : public dng_1d_function {
 public:
  RadialFunction(const dng_warp_params& params, uint32_t plane) : fParams(params), fPlane(plane) {}
  double Evaluate(double r) const override { return fParams.Evaluate(fPlane, r); }

 private:
  const dng_warp_params& fParams;
  uint32_t fPlane;
};

/// The squares of the radii u at which the model has the same slope at u - gap / 2 and at u + gap / 2.
dng_vector SquaredStationaryRadii(const dng_warp_params::Radial& k, double gap) {
  // With h as half the gap, f'(u + h) - f'(u - h) divided by 4uh leaves a u^4 + b u^2 + c, a
  // quadratic in u^2. The root u = 0 lost in the division would start the span at -h, which is no
  // radius.
  const double h2 = Square(gap / 2);
  const double a = 21 * k[3];
  const double b = 10 * k[2] + 70 * k[3] * h2;
  const double c = 3 * k[1] + 10 * k[2] * h2 + 21 * k[3] * h2 * h2;
  if (a != 0) return SolveQuadratic(a, b, c);
  return b != 0 ? dng_vector::Of({-c / b}) : dng_vector();
}

}  // namespace

bool dng_warp_params::IsRadNOPAll() const {
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    if (!IsRadNOP(plane)) return false;
  }
  return true;
}

bool dng_warp_params::IsTanNOPAll() const {
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    if (!IsTanNOP(plane)) return false;
  }
  return true;
}

bool dng_warp_params::IsValid() const {
  // The plane count is tested first, since AreFinite takes that many entries from a fixed array. A
  // NaN centre fails too, as it equals nothing.
  return fPlanes >= 1 && fPlanes <= kMaxColorPlanes && Clamp01(fCenter.v) == fCenter.v &&
         Clamp01(fCenter.h) == fCenter.h && AreFinite(fRadial, fPlanes);
}

bool dng_warp_params::IsValidForNegative(const dng_negative& negative) const {
  return IsValid() && (fPlanes == 1 || fPlanes == negative.ColorChannels());
}

void dng_warp_params::PropagateToAllPlanes(uint32_t totalPlanes) { Propagate(fRadial, fPlanes, totalPlanes); }

double dng_warp_params::EvaluateInverse(uint32_t plane, double y) const {
  return RadialFunction(*this, plane).EvaluateInverse(y);
}

bool dng_warp_params_rectilinear::IsValid() const {
  return dng_warp_params::IsValid() && AreFinite(fTangential, fPlanes);
}

void dng_warp_params_rectilinear::PropagateToAllPlanes(uint32_t totalPlanes) {
  dng_warp_params::PropagateToAllPlanes(totalPlanes);
  Propagate(fTangential, fPlanes, totalPlanes);
}

double dng_warp_params_rectilinear::EvaluateRatio(uint32_t plane, double r2) const { return Cubic(fRadial[plane], r2); }

dng_point_real64 dng_warp_params_rectilinear::EvaluateTangential(uint32_t plane, double r2,
                                                                 dng_point_real64 offset) const {
  // With kt0 = 0.01, kt1 = 0 and an offset of 0.5 both ways, r2 is 0.5 and the shift is 0.01 in v
  // and 0.005 in h.
  const auto [kt0, kt1] = fTangential[plane];
  const double cross = 2 * offset.v * offset.h;
  return {kt0 * (r2 + 2 * Square(offset.v)) + kt1 * cross, kt1 * (r2 + 2 * Square(offset.h)) + kt0 * cross};
}

double dng_warp_params_rectilinear::MaxSrcRadiusGap(double maxDstGap) const {
  Require(maxDstGap > 0, "A warp's greatest gap must be more than 0");
  double largest = 0;
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    const auto tryFrom = [&](double r) {
      largest = std::max(largest, Evaluate(plane, r + maxDstGap) - Evaluate(plane, r));
    };
    // The difference is greatest at an end of the range of starts or where its slope is 0; the
    // roots below cover the latter.
    tryFrom(0);
    tryFrom(1 - maxDstGap);
    for (const double u2 : SquaredStationaryRadii(fRadial[plane], maxDstGap)) {
      // u is the middle of the span, so the start lies half a gap lower. A negative square has no
      // radius; the 0 given for it is dropped by the next test.
      const double r = u2 >= 0 ? std::sqrt(u2) - maxDstGap / 2 : 0;
      if (r > 0 && r < 1 - maxDstGap) tryFrom(r);
    }
  }
  return largest;
}

dng_point_real64 dng_warp_params_rectilinear::MaxSrcTanGap(dng_point_real64 minOffset,
                                                           dng_point_real64 maxOffset) const {
  dng_point_real64 gap;
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    dng_rect_real64 shifts;  // The shift at the centre, which is none, is one of them.
    for (const double v : {minOffset.v, 0.0, maxOffset.v}) {
      for (const double h : {minOffset.h, 0.0, maxOffset.h}) {
        const dng_point_real64 shift = EvaluateTangential(plane, v * v + h * h, {v, h});
        shifts = {std::min(shifts.t, shift.v), std::min(shifts.l, shift.h), std::max(shifts.b, shift.v),
                  std::max(shifts.r, shift.h)};
      }
    }
    gap = {std::max(gap.v, shifts.H()), std::max(gap.h, shifts.W())};
  }
  return gap;
}

double dng_warp_params_fisheye::Evaluate(uint32_t plane, double r) const {
  const double t = std::atan(r);
  return t * Cubic(fRadial[plane], t * t);
}

double dng_warp_params_fisheye::EvaluateRatio(uint32_t plane, double r2) const {
  constexpr double kAtCenter = 1e-12;
  // At the centre the division would be 0 / 0. The cut-off is on the square, so it means a radius
  // of 1e-6.
  return r2 < kAtCenter ? 1 : Evaluate(plane, std::sqrt(r2)) / std::sqrt(r2);
}

dng_point_real64 dng_warp_params_fisheye::EvaluateTangential(uint32_t, double, dng_point_real64) const {
  ThrowProgramError("A fisheye warp has no tangential term");
}

double dng_warp_params_fisheye::MaxSrcRadiusGap(double maxDstGap) const {
  Require(maxDstGap > 0, "A warp's greatest gap must be more than 0");
  constexpr int kSteps = 127;
  double largest = 0;
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    for (int step = 0; step <= kSteps; ++step) {
      // The maximum is sampled from 128 starts; for a gap of 0.1 they lie 0.9 / 127, about 0.007,
      // apart.
      const double r = step * (1 - maxDstGap) / kSteps;
      largest = std::max(largest, Evaluate(plane, r + maxDstGap) - Evaluate(plane, r));
    }
  }
  return largest;
}
