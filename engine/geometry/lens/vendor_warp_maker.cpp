/*
 * Turns a camera's sampled lens curves into one rectilinear warp. Each set of samples is fitted
 * with an odd polynomial that maps a corrected radius to a recorded one; the hooks of the subclass
 * may then adjust the fits, and the distortion may be scaled to fill the area. Lateral colour is
 * composed with the finished distortion, so that scale has to come first. The coefficients are
 * last converted to the area's extent, and the opcode is appended if the parameters are valid for
 * the negative.
 */
#include "geometry/lens/vendor_warp_maker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "foundation/math/least_squares.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "negative/negative.h"

namespace {

using Coefficients = zv_vendor_warp_maker::Coefficients;

constexpr Coefficients kIdentity = dng_warp_params_rectilinear::kIdentity;

/// r (k0 + k1 r^2 + k2 r^4 + k3 r^6).
double Polynomial(const Coefficients& k, double r) {
  const double r2 = r * r;
  return r * (k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3])));
}

bool AreFinite(const Coefficients& k) {
  return std::ranges::all_of(k, [](double x) { return std::isfinite(x); });
}

/// The least-squares coefficients of value = k0 r + k1 r^3 + k2 r^5 + k3 r^7 over the samples.
template <typename SampleAt>
Coefficients FitOddPolynomial(uint32_t count, SampleAt sampleAt) {
  constexpr uint32_t kTerms = 4;
  dng_matrix_nr rows(count, kTerms);
  dng_vector_nr targets(count);
  for (uint32_t i = 1; i <= count; ++i) {
    const WarpSample sample = sampleAt(i - 1);
    double power = sample.fRadius;
    for (uint32_t term = 1; term <= kTerms; ++term, power *= sample.fRadius * sample.fRadius) rows(i, term) = power;
    targets[i] = sample.fValue;
  }
  const dng_vector_nr solution = SolveLeastSquaresNR(rows, targets);
  return {solution[1], solution[2], solution[3], solution[4]};
}

/// The polynomial that applies `first` and then `second`, fitted to 33 samples over 0..1; `first` itself when the fit
/// fails.
Coefficients Compose(const Coefficients& first, const Coefficients& second) {
  constexpr uint32_t kSamples = 33;
  constexpr double kStep = 1.0 / (kSamples - 1);
  try {
    const Coefficients composed = FitOddPolynomial(kSamples, [&](uint32_t i) {
      const double r = i * kStep;
      return WarpSample{r, Polynomial(second, Polynomial(first, r))};
    });
    if (AreFinite(composed)) return composed;
  } catch (const std::exception&) {
  }
  return first;
}

/// Scales a distortion so that the ratio at the border point where it is largest becomes just below 1: the corrected
/// picture then fills the area. Without fAllowEnlarge the polynomial is only ever shrunk.
void ScaleToFill(Coefficients& k, const dng_rect& area, bool allowEnlarge) {
  constexpr double kTarget = 0.99997;
  constexpr double kTolerance = 1e-5;
  constexpr int kMaxSteps = 30;
  if (area.IsEmpty()) return;

  const double centreH = (area.l + area.r - 1) / 2.0;
  const double centreV = (area.t + area.b - 1) / 2.0;
  const double scale = 2 / std::hypot(double(area.W()), double(area.H()));
  double largestRatio = -std::numeric_limits<double>::infinity();
  double rho = 0;
  const auto consider = [&](int32_t row, int32_t col) {
    const double p = scale * std::hypot(col - centreH, row - centreV);
    const double p2 = p * p;
    const double ratio = k[0] + p2 * (k[1] + p2 * (k[2] + p2 * k[3]));
    if (ratio > largestRatio) {
      largestRatio = ratio;
      rho = p;
    }
  };
  for (int32_t col = area.l; col < area.r; ++col) {
    consider(area.t, col);
    consider(area.b - 1, col);
  }
  for (int32_t row = area.t; row < area.b; ++row) {
    consider(row, area.l);
    consider(row, area.r - 1);
  }
  if (!(rho > 0) || !std::isfinite(largestRatio)) return;

  double b = 1;
  if (std::abs(largestRatio - kTarget) >= kTolerance) {
    // Bisects for the factor b on the radius, between 1 and 2 if the ratio is too small and
    // between 0.5 and 1 if too large. This relies on the polynomial rising with b over that range.
    // A plain k0 of 1.02 ends near b = 0.9804.
    double low = largestRatio < kTarget ? 1 : 0.5;
    double high = largestRatio < kTarget ? 2 : 1;
    for (int step = 0; step < kMaxSteps; ++step) {
      b = (low + high) / 2;
      const double ratio = Polynomial(k, rho * b) / rho;
      if (std::abs(ratio - kTarget) < kTolerance) break;
      (ratio < kTarget ? low : high) = b;
    }
  }
  if (b == 1 || (b > 1 && !allowEnlarge)) return;
  // Replacing r by b * r multiplies each term by b to the power of its degree, hence 1, 3, 5 and
  // 7.
  k = {k[0] * b, k[1] * std::pow(b, 3), k[2] * std::pow(b, 5), k[3] * std::pow(b, 7)};
}

double LargestCornerDistance(dng_point_real64 centre, const dng_rect& rect) {
  double largest = 0;
  for (const int32_t row : {rect.t, rect.b}) {
    for (const int32_t col : {rect.l, rect.r}) largest = std::max(largest, std::hypot(row - centre.v, col - centre.h));
  }
  return largest;
}

/// Centres the warp on the level-0 bounds, in fractions of the area, and converts the coefficients from the bounds'
/// extent to the area's.
void RescaleToArea(dng_warp_params_rectilinear& params, const dng_rect& bounds, const dng_rect& area) {
  const dng_point_real64 centre = {(bounds.t + bounds.b) / 2.0, (bounds.l + bounds.r) / 2.0};
  params.fCenter = {centre.v / area.H(), centre.h / area.W()};
  // q is the bounds' extent over the area's. A radius in the area's units is divided by q before
  // the polynomial and the result multiplied by q, so k0 stays and the others lose q^2, q^4 and
  // q^6: at q = 0.98, k1 = 0.05 becomes 0.05206.
  const double q =
      LargestCornerDistance(centre, bounds) / LargestCornerDistance(centre, dng_rect(0, 0, area.H(), area.W()));
  if (!(q > 0) || !std::isfinite(q)) return;
  const double q2 = q * q;
  for (uint32_t plane = 0; plane < params.fPlanes; ++plane) {
    Coefficients& k = params.fRadial[plane];
    k = {k[0], k[1] / q2, k[2] / (q2 * q2), k[3] / (q2 * q2 * q2)};
  }
}

}  // namespace

bool zv_vendor_warp_maker::FitRadialModel(const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                                          const dng_rect& /*area*/, uint32_t plane, Coefficients& coefficients) const {
  coefficients = kIdentity;
  try {
    const uint32_t count = SampleCount(shared, info, plane);
    // The counts and rejections are tested before any sample is read. An exception from a subclass
    // hook also counts as having no data, and the coefficients then remain the identity.
    if (count == 0 || RejectSampleCount(plane, count) || RejectSamples(shared, info, plane)) return false;
    const Coefficients fitted =
        FitOddPolynomial(count, [&](uint32_t i) { return GetSample(i, shared, info, bounds, plane); });
    // Samples from a file may hold anything.
    if (!AreFinite(fitted)) return false;
    coefficients = fitted;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool zv_vendor_warp_maker::ComputeWarpParams(const dng_negative& negative, const zv_shared& shared, const zv_info& info,
                                             const dng_rect& area, dng_warp_params_rectilinear& params) const {
  const dng_rect bounds = negative.DefaultCropArea();
  Coefficients first = kIdentity, second = kIdentity, distortion = kIdentity;

  bool hasCA = false;
  if (fHasLateralCA) {
    const bool fittedFirst = FitRadialModel(shared, info, bounds, area, kFirstCAPlane, first);
    const bool fittedSecond = FitRadialModel(shared, info, bounds, area, kSecondCAPlane, second);
    // One fitted plane is enough; the one that failed stays the identity, which after composition
    // follows the distortion.
    hasCA = fittedFirst || fittedSecond;
    if (hasCA) AdjustLateralCA(shared, info, first, second);
  }
  bool hasDistortion = false;
  if (fHasDistortion) {
    hasDistortion = FitRadialModel(shared, info, bounds, area, kDistortionPlane, distortion);
    if (hasDistortion) {
      AdjustDistortion(shared, info, distortion);
      if (fAutoScale) ScaleToFill(distortion, area, fAllowEnlarge);
    }
  }
  // `params` is first written after this point, so a false result leaves the caller's value as it
  // was.
  if (!hasCA && !hasDistortion) return false;

  params = dng_warp_params_rectilinear();
  if (hasCA) {
    // The lateral colour applies to the picture that the distortion has corrected.
    if (hasDistortion) {
      // The distortion is the inner function here: a corrected radius goes through it first and
      // its result through the lateral colour. Swapping the arguments would evaluate the colour
      // curve at the wrong radius.
      first = Compose(distortion, first);
      second = Compose(distortion, second);
    }
    params.fPlanes = 3;
    params.fRadial[0] = first;
    params.fRadial[1] = hasDistortion ? distortion : kIdentity;
    params.fRadial[2] = second;
  } else {
    params.fPlanes = 1;
    params.fRadial[0] = distortion;
  }

  // The rescale comes before AdjustParams, so that hook sees coefficients already in the area's
  // units when both fields are set.
  if (fRescaleToArea && !area.IsEmpty()) RescaleToArea(params, bounds, area);
  if (fAdjustParams) AdjustParams(shared, info, area, params);
  return true;
}

void zv_vendor_warp_maker::MakeWarpOpcode(dng_negative& negative, const zv_shared& shared, const zv_info& info,
                                          const dng_rect& area) const {
  dng_warp_params_rectilinear params;
  if (!ComputeWarpParams(negative, shared, info, area, params)) return;
  // A lens record that yields a centre outside the picture, or numbers out of range, counts as absent.
  if (!params.IsValidForNegative(negative)) return;
  negative.OpcodeList3().Append(std::make_unique<zv_opcode_WarpRectilinear>(params, fOpcodeFlags));
}
