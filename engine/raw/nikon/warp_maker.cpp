#include "raw/nikon/warp_maker.h"

#include "foundation/core/errors.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/nikon_bodies.h"

namespace {

/// The P330 and P340 record no lateral colour; their lens's is sampled at this many radii.
constexpr uint32_t kBuiltInSamples = 17;
constexpr uint32_t kMostSamples = 17;
constexpr double kBuiltInRadiusStep = 1.0 / (kBuiltInSamples - 1);

bool HasBuiltInLateralColour(uint32_t code) {
  const zv_nikon_body* body = FindNikonBody(code);
  return body && body->fBuiltInLens;
}

}  // namespace

zv_nikon_warp_maker::zv_nikon_warp_maker(const zv_negative& negative, const zv_shared& shared)
    : fCode(shared.fCameraCode) {
  fName = "Nikon";
  fHasDistortion = shared.fNikon.fLensDistortion.fValid;
  if (negative.HasFocalLength()) {
    fFocalLength = negative.FocalLength().As_real64();
    fHasLateralCA = true;
  }
}

uint32_t zv_nikon_warp_maker::SampleCount(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  if (plane > kSecondCAPlane) return 0;
  if (plane != kDistortionPlane && HasBuiltInLateralColour(fCode)) return kBuiltInSamples;
  return static_cast<uint32_t>(shared.fNikon.fLensDistortion.fSamples.size());
}

bool zv_nikon_warp_maker::RejectSampleCount(uint32_t, uint32_t count) const {
  // One sample has no spacing between radii, so nothing to fit.
  return count < 2 || count > kMostSamples;
}

bool zv_nikon_warp_maker::RejectSamples(const zv_shared&, const zv_info&, uint32_t plane) const {
  return !HasBuiltInLateralColour(fCode) && plane != kDistortionPlane;
}

WarpSample zv_nikon_warp_maker::GetSample(uint32_t index, const zv_shared& shared, const zv_info&, const dng_rect&,
                                          uint32_t plane) const {
  if (plane != kDistortionPlane && HasBuiltInLateralColour(fCode)) {
    // Measured shifts of the lens at each focal length are not known here, so the outer planes stay where the middle
    // one is.
    const double radius = index * kBuiltInRadiusStep;
    return {radius, radius};
  }
  if (plane != kDistortionPlane) ThrowProgramError("No lateral colour samples for this camera");
  const auto& samples = shared.fNikon.fLensDistortion.fSamples;
  if (index >= samples.size() || samples.size() < 2) ThrowProgramError("No such lens sample");
  // Samples at evenly spaced radii, of the distortion in percent.
  const double radius = static_cast<double>(index) / static_cast<double>(samples.size() - 1);
  return {radius, (1 - samples[index].As_real64() / 100) * radius};
}
