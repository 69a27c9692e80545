/*
 * Turns the lens records of the maker note into a warp in the negative's opcode list 3. The stored
 * values are first put in the order the formulas use, then the camera code selects the route.
 * Bodies flagged for the warp maker hand it sampled curves, while the others get one rectilinear
 * warp computed from the coefficients. That second route measures from the negative's default
 * crop, so the crop must be set beforehand.
 */
#include "raw/olympus/lens_correction.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/core/errors.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/olympus_bodies.h"

namespace {

constexpr uint32_t kSampleCount = 10;
constexpr uint32_t kDistortionValid = 3;

bool UsesWarpMaker(uint32_t code) {
  const zv_olympus_body* body = FindOlympusBody(code);
  return body && body->fWarpMaker;
}

// The farthest point of a rectangle from a given point is one of its corners, so four distances
// are enough.
double LargestDistance(double v, double h, const dng_rect& area) {
  double largest = 0;
  for (const int32_t row : {area.t, area.b}) {
    for (const int32_t column : {area.l, area.r}) largest = std::max(largest, std::hypot(row - v, column - h));
  }
  return largest;
}

}  // namespace

zv_olympus_lens zv_olympus_lens::From(const zv_shared& shared) {
  const zv_olympus_values& olympus = shared.fOlympus;
  zv_olympus_lens lens;
  lens.fKind = olympus.fLensCorrectionKind & 7;
  // Stored as k1, k2, k3 and then the scale k0.
  if (olympus.fDistortion.size() >= 4) {
    lens.fDistortion = {double(olympus.fDistortion[3]), double(olympus.fDistortion[0]), double(olympus.fDistortion[1]),
                        double(olympus.fDistortion[2])};
  }
  // A shorter list leaves the six coefficients at zero, which RejectSamples treats as no
  // correction.
  if (olympus.fLateralColor.size() >= 6) {
    for (size_t i = 0; i < 6; ++i) lens.fLateral[i] = olympus.fLateralColor[i];
  }
  lens.fLateralOff = olympus.fLateralColorOff;
  return lens;
}

zv_olympus_warp_maker::zv_olympus_warp_maker(const zv_olympus_lens& lens, uint32_t code) : fLens(lens) {
  fName = "Olympus";
  fHasDistortion = lens.fKind == kDistortionValid;
  // Set even without lateral coefficients; RejectSamples then turns the two outer planes away.
  fHasLateralCA = true;
  if (const zv_olympus_body* body = FindOlympusBody(code); body && body->fWarpAutoScale) {
    fAutoScale = true;
    fAllowEnlarge = false;
  }
}

uint32_t zv_olympus_warp_maker::SampleCount(const zv_shared&, const zv_info&, uint32_t) const { return kSampleCount; }

// Rejects a plane whose curve would be the identity: a scale of 1 with no higher terms, or lateral
// coefficients that are zero or switched off.
bool zv_olympus_warp_maker::RejectSamples(const zv_shared&, const zv_info&, uint32_t plane) const {
  const auto& k = fLens.fDistortion;
  const auto& c = fLens.fLateral;
  switch (plane) {
    case kDistortionPlane: return k[1] == 0 && k[2] == 0 && k[3] == 0 && k[0] == 1;
    case kFirstCAPlane: return fLens.fLateralOff || (c[0] == 0 && c[1] == 0 && c[2] == 0);
    case kSecondCAPlane: return fLens.fLateralOff || (c[3] == 0 && c[4] == 0 && c[5] == 0);
    default: return false;
  }
}

WarpSample zv_olympus_warp_maker::GetSample(uint32_t index, const zv_shared&, const zv_info&, const dng_rect&,
                                            uint32_t plane) const {
  // Indices 0 to 9 give radii 0 to 1 in steps of 1/9.
  const double r = index / double(kSampleCount - 1);
  const double r2 = r * r;
  const auto& k = fLens.fDistortion;
  const auto& c = fLens.fLateral;
  switch (plane) {
    case kDistortionPlane: {
      const double k0 = k[0];
      // With R = k0 * r this is R + k1 R^3 + k2 R^5 + k3 R^7, which is why k0 appears in odd
      // powers.
      return {r, r * (k0 + std::pow(k0, 3) * k[1] * r2 + std::pow(k0, 5) * k[2] * r2 * r2 +
                      std::pow(k0, 7) * k[3] * r2 * r2 * r2)};
    }
    case kFirstCAPlane: return {r, r * (1 + c[0] + c[1] * r2 + c[2] * r2 * r2)};
    case kSecondCAPlane: return {r, r * (1 + c[3] + c[4] * r2 + c[5] * r2 * r2)};
    default: return {r, r};
  }
}

void ApplyOlympusLensCorrection(const zv_shared& shared, const zv_info& info, const dng_rect& activeArea,
                                zv_negative& negative) {
  const uint32_t code = shared.fCameraCode;
  const zv_olympus_lens lens = zv_olympus_lens::From(shared);
  if (UsesWarpMaker(code)) {
    const zv_olympus_warp_maker maker(lens, code);
    maker.MakeWarpOpcode(negative, shared, info, activeArea);
    return;
  }
  // This route carries distortion alone, so without valid coefficients there is nothing to append.
  if (lens.fKind != kDistortionValid) return;
  const dng_rect crop = negative.DefaultCropArea();
  const double cv = (crop.t + crop.b) / 2.0;
  const double ch = (crop.l + crop.r) / 2.0;
  const double active = LargestDistance(cv, ch, activeArea);
  const double reach = LargestDistance(cv, ch, crop);
  Require(active > 0 && reach <= active, "Ratio of crop area to active area cannot be greater than 1.");
  // The coefficients take radius 1 at the crop's farthest corner, the warp at the active area's.
  // Distances of 3000 and 2500 give a ratio of 1.2 and s = 1.44, applied once for each power of r
  // squared.
  const double s = std::pow(active / reach, 2);
  const auto& k = lens.fDistortion;
  dng_warp_params_rectilinear params;
  params.fPlanes = 1;
  // The centre is that of the crop, as a fraction of the active area's height and width.
  params.fCenter =
      dng_point_real64((cv - activeArea.t) / double(activeArea.H()), (ch - activeArea.l) / double(activeArea.W()));
  params.fRadial[0] = {k[0], std::pow(k[0], 3) * k[1] * s, std::pow(k[0], 5) * k[2] * s * s,
                       std::pow(k[0], 7) * k[3] * s * s * s};
  if (!params.IsValid()) return;
  negative.OpcodeList3().Append(std::make_unique<zv_opcode_WarpRectilinear>(params, 0));
}
