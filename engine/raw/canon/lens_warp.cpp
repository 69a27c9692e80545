/*
 * Feeds Canon's maker-note lens samples to the warp maker it derives from. The constructor decides
 * which corrections exist, SampleCount says how many samples a plane has, and GetSample turns one
 * sample into a pair of radii: the recorded one as a fraction of the half diagonal, and the same
 * radius scaled by the sample's value.
 */
#include "raw/canon/lens_warp.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "negative/tiff/engine_shared.h"
#include "raw/canon/cr2_models.h"

namespace {

constexpr double kUnitValue = 8192;
/// Of the lateral colour samples, only an eighth of the departure from 1 is the lens's.
constexpr double kLateralCAScale = 0.125;

}  // namespace

zv_canon_warp_maker::zv_canon_warp_maker(const zv_shared& shared, uint32_t cameraCode) {
  const zv_canon_values& canon = shared.fCanon;
  fOpcodeFlags = 1;
  fName = "Canon";
  fHasDistortion = canon.fDistortion.fCount > 0;
  const CanonCR2* cr2 = FindCanonCR2(cameraCode);
  fHasLateralCA = canon.fRedAberration.fCount > 0 && canon.fBlueAberration.fCount > 0 && cr2 && cr2->fLateralCA;
}

uint32_t zv_canon_warp_maker::SampleCount(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  const zv_canon_values& canon = shared.fCanon;
  switch (plane) {
    case kDistortionPlane: return canon.fDistortion.fCount;
    case kFirstCAPlane:
    // Red and blue may differ in length, and the smaller count keeps an index below it within
    // both.
    case kSecondCAPlane: return std::min(canon.fRedAberration.fCount, canon.fBlueAberration.fCount);
    default: return 0;
  }
}

WarpSample zv_canon_warp_maker::GetSample(uint32_t index, const zv_shared& shared, const zv_info&,
                                          const dng_rect& bounds, uint32_t plane) const {
  const zv_canon_values& canon = shared.fCanon;
  const auto sampleOf = [index](const auto& samples) {
    Require(index < samples.fCount && index < samples.fRadius.size(), "No such lens sample");
    return std::pair{double(samples.fRadius[index]), double(samples.fValue[index])};
  };
  // An area of 4000 by 3000 has a half diagonal of 2500, so a sample at 1250 pixels gets radius
  // 0.5.
  const double halfDiagonal = std::hypot(double(bounds.W()), double(bounds.H())) / 2;
  Require(halfDiagonal > 0, "Empty area for lens samples");
  std::pair<double, double> sample;
  switch (plane) {
    case kDistortionPlane: sample = sampleOf(canon.fDistortion); break;
    case kFirstCAPlane: sample = sampleOf(canon.fRedAberration); break;
    case kSecondCAPlane: sample = sampleOf(canon.fBlueAberration); break;
    default: ThrowProgramError("No such lens plane");
  }
  const auto [pixels, value] = sample;
  const double radius = pixels / halfDiagonal;
  const double v = value / kUnitValue;
  // A value of 8192 means no change. At radius 0.5 a value of 8704 is v = 1.0625: distortion gives
  // 0.53125, while lateral colour keeps an eighth of the excess, 1.0078125, and gives 0.50390625.
  return {radius, plane == kDistortionPlane ? v * radius : ((v - 1) * kLateralCAScale + 1) * radius};
}
