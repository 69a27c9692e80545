/*
 * Turns the distortion and lateral-colour samples of a Sony maker note into a lens warp.
 * ApplySonyLensCorrections builds two makers: the first writes the warp opcode with the
 * corrections that apply, the second fits the distortion alone for the EXIF record. The overrides
 * answer for one plane at a time, and SamplesOf picks the samples that belong to it.
 */
#include "raw/sony/lens_warp.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/warp_params.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/sony_bodies.h"

namespace {

constexpr uint32_t kMaxSamples = 16;
constexpr double kSampleUnit = 0x1p-14;
constexpr double kPercent = 0.01;
/// The camera's own correction of lateral colour leaves a fifth of it.
constexpr double kLateralShare = 0.8;

/// The samples of a plane: the distortion, or the red or blue half of the lateral colour.
std::span<const int16_t> SamplesOf(const zv_sony_values& sony, uint32_t plane) {
  // The colour samples lie as one list, first plane then second. With an odd count the last is
  // left out: seven give two halves of three.
  const size_t half = sony.fAberration.size() / 2;
  switch (plane) {
    case zv_vendor_warp_maker::kDistortionPlane: return sony.fDistortion;
    case zv_vendor_warp_maker::kFirstCAPlane: return std::span(sony.fAberration).first(half);
    case zv_vendor_warp_maker::kSecondCAPlane: return std::span(sony.fAberration).subspan(half, half);
    default: ThrowProgramError("No such plane of Sony lens samples");
  }
}

}  // namespace

zv_sony_warp_maker::zv_sony_warp_maker(bool distortion, bool lateralColor) {
  fName = "Sony";
  fAutoScale = true;
  fRescaleToArea = false;
  fHasDistortion = distortion;
  fHasLateralCA = lateralColor;
}

uint32_t zv_sony_warp_maker::SampleCount(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  // A plane past the last counts as empty here, before SamplesOf would throw for it.
  if (plane > kSecondCAPlane) return 0;
  return static_cast<uint32_t>(SamplesOf(shared.fSony, plane).size());
}

bool zv_sony_warp_maker::RejectSampleCount(uint32_t, uint32_t count) const {
  // A single sample has no radius to stand at.
  return count < 2 || count > kMaxSamples;
}

// Zeros would map each radius to itself, so there is nothing to fit. An empty plane is rejected
// too.
bool zv_sony_warp_maker::RejectSamples(const zv_shared& shared, const zv_info&, uint32_t plane) const {
  return std::ranges::all_of(SamplesOf(shared.fSony, plane), [](int16_t value) { return value == 0; });
}

WarpSample zv_sony_warp_maker::GetSample(uint32_t index, const zv_shared& shared, const zv_info&, const dng_rect&,
                                         uint32_t plane) const {
  const auto samples = SamplesOf(shared.fSony, plane);
  Require(index < samples.size() && samples.size() >= 2, "No such Sony lens sample");
  // Of 11 samples, index 5 stands at radius 0.5; a distortion sample of 164 is about 0.01 and
  // moves it to about 0.505.
  const double radius = double(index) / double(samples.size() - 1);
  const double value = samples[index] * kSampleUnit;
  double change = value;
  if (plane != kDistortionPlane) {
    // As the camera reckons it: the share is rounded once more through 1.
    const double shifted = value * kPercent + 1;
    // A sample of 1638 is about 0.1, a hundredth of that 0.001, and the change 0.0008.
    change = kLateralShare * (shifted - 1);
  }
  return {radius, (1 + change) * radius};
}

void ApplySonyLensCorrections(zv_negative& negative, const zv_shared& shared, const zv_info& info,
                              const dng_rect& area) {
  const zv_sony_body* body = FindSonyBody(shared.fCameraCode);
  const bool lateral = !shared.fSony.fAberration.empty();
  const bool corrects = body && body->fCorrectsDistortion;
  if (!corrects && !lateral && !(body && body->fFitsLensData)) return;
  const zv_sony_warp_maker warp(corrects, lateral);
  warp.MakeWarpOpcode(negative, shared, info, area);

  // The fit goes by the samples alone, so a body that gets no distortion in its opcode can still
  // have it recorded in the EXIF.
  const zv_sony_warp_maker fit(!shared.fSony.fDistortion.empty(), false);
  dng_warp_params_rectilinear params;
  if (!fit.ComputeWarpParams(negative, shared, info, area, params)) return;
  dng_exif& exif = negative.ExifRecord();
  if (exif.HasLensDistortInfo()) return;
  const auto& radial = params.fRadial[0];
  exif.SetLensDistortInfo(dng_vector::Of({radial[0], radial[1], radial[2], radial[3]}));
}
