/*
 * Turns the lens correction values in a Samsung file into what the general warp maker asks for.
 * Distortion comes as a polynomial and is handed over directly by FitRadialModel; lateral colour
 * comes as a table of radii, which the two colour planes deliver through SampleCount, the reject
 * checks and GetSample. The constructor decides which of the two corrections exist and takes the
 * colour weights of the camera body.
 */
#include "raw/samsung/lens_warp.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/samsung_bodies.h"

namespace {

constexpr uint32_t kMaxSamples = 16;

double HalfDiagonal(const dng_rect& area) { return std::hypot(double(area.W()), double(area.H())) / 2; }

// The terms are four pairs of a factor and a power of ten. A first pair of 1 and 0 with nothing
// else is the polynomial 1; a first pair of zeros counts as no correction, whatever follows.
bool IsIdentity(const std::array<int32_t, 8>& terms) {
  const bool unit = terms[0] == 1 && std::all_of(terms.begin() + 1, terms.end(), [](int32_t t) { return t == 0; });
  return unit || (terms[0] == 0 && terms[1] == 0);
}

// Equal radii fail as well. A table of one sample or none passes, so callers check the count
// themselves.
bool RadiiRise(const zv_samsung_values::Aberration& table) {
  for (uint32_t i = 1; i < table.fCount; ++i) {
    if (!(table.fRadius[i] > table.fRadius[i - 1])) return false;
  }
  return true;
}

}  // namespace

zv_samsung_warp_maker::zv_samsung_warp_maker(const zv_shared& shared, uint32_t code) {
  const zv_samsung_values& samsung = shared.fSamsung;
  fName = "Samsung";
  fOpcodeFlags = 1;
  fAutoScale = false;
  fRescaleToArea = true;
  fHasDistortion = !IsIdentity(samsung.fDistortion);
  fHasLateralCA = samsung.fAberration.fCount != 0 && RadiiRise(samsung.fAberration);
  // For a code without a known body the two scales keep their initial values.
  if (const zv_samsung_body* body = FindSamsungBody(code)) {
    fRedScale = body->fLateralWeights[0];
    fBlueScale = body->fLateralWeights[1];
  }
}

zv_samsung_warp_maker::~zv_samsung_warp_maker() = default;

// The distortion plane has none, as its polynomial needs no samples.
uint32_t zv_samsung_warp_maker::SampleCount(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  return plane == kFirstCAPlane || plane == kSecondCAPlane ? shared.fSamsung.fAberration.fCount : 0;
}

bool zv_samsung_warp_maker::RejectSampleCount(uint32_t plane, uint32_t count) const {
  return (plane == kFirstCAPlane || plane == kSecondCAPlane) && count > kMaxSamples;
}

bool zv_samsung_warp_maker::RejectSamples(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  if (plane != kFirstCAPlane && plane != kSecondCAPlane) return false;
  // The last sample continues the one before it, which must exist and lie off the centre.
  const auto& table = shared.fSamsung.fAberration;
  // The count is tested first, since the index would wrap below two samples.
  return table.fCount < 2 || table.fRadius[table.fCount - 2] <= 0;
}

WarpSample zv_samsung_warp_maker::GetSample(uint32_t index, const zv_shared& shared, const zv_info& info,
                                            const dng_rect& bounds, uint32_t plane) const {
  Require(plane == kFirstCAPlane || plane == kSecondCAPlane, "Samsung lens samples are of the colour planes only");
  const auto& table = shared.fSamsung.fAberration;
  Require(index < table.fCount && index < kMaxSamples, "Samsung lens sample out of range");
  const double half = HalfDiagonal(bounds);
  // A fraction of the half diagonal, at most 1; empty bounds give 0.
  const double radius = half > 0 ? std::min(1.0, table.fRadius[index] / half) : 0;
  // The last sample takes the ratio of value to radius from the one before and ignores its own
  // table entry. The call goes one level deep, because that sample is not the last.
  if (index + 1 == table.fCount && index > 0) {
    const WarpSample before = GetSample(index - 1, shared, info, bounds, plane);
    return {radius, before.fRadius > 0 ? before.fValue / before.fRadius * radius : radius};
  }
  const double c = plane == kFirstCAPlane ? table.fRed[index] : table.fBlue[index];
  const double k = plane == kFirstCAPlane ? fRedScale : fBlueScale;
  // The table holds ratios in ten-thousandths, and the weight scales their distance from 1. An
  // entry of 10010 at radius 0.5 gives 0.5005 with weight 1, 0.50025 with weight 0.5, and 0.5 with
  // weight 0.
  return {radius, ((c * 0.0001 - 1) * k + 1) * radius};
}

bool zv_samsung_warp_maker::FitRadialModel(const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                                           const dng_rect& area, uint32_t plane, Coefficients& coefficients) const {
  if (plane != kDistortionPlane) {
    return zv_vendor_warp_maker::FitRadialModel(shared, info, bounds, area, plane, coefficients);
  }
  const auto& terms = shared.fSamsung.fDistortion;
  std::array<double, 4> c{};
  for (uint32_t j = 0; j < 4; ++j) c[j] = terms[2 * j] * std::pow(10.0, terms[2 * j + 1]);
  // An exponent that overflows gives no fit either.
  if (!std::ranges::all_of(c, [](double v) { return std::isfinite(v); })) return false;
  const double r2 = std::pow(HalfDiagonal(area), 2);
  // The file's polynomial is in even powers of a radius in pixels; multiplying by powers of the
  // half diagonal restates it for a radius of 1 at the corner. A term of 3e-9 with a half diagonal
  // of 3000 becomes 0.027.
  coefficients = {c[0], c[1] * r2, c[2] * r2 * r2, c[3] * r2 * r2 * r2};
  // Checked again, because these products can overflow where the terms did not.
  return std::ranges::all_of(coefficients, [](double v) { return std::isfinite(v); });
}
