/*
 * Turns the lens samples of a RAF file into radius pairs for the warp fit and into a radial
 * vignette opcode. The body's row picks how distortion percentages are read, whether lateral
 * colour is used and whether the recorded optical centre applies. Sample counts are capped by the
 * shortest list involved, and the later steps index within that count. The vignette is fitted
 * here, by least squares, and is independent of the warp maker.
 */
#include "raw/fujifilm/lens_warp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/math/least_squares.h"
#include "negative/negative.h"
#include "negative/opcodes/radial_vignette.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"

namespace {

constexpr int32_t kMaxCenterOffset = 2820;  ///< In tenths of a pixel; larger offsets are not believed.

/// What a body that no row holds does: nothing of its own.
const FujiLens& LensOf(uint32_t code) {
  // Static, because the warp maker keeps the returned reference as a member for its whole life.
  static constexpr FujiLens kPlain;
  const zv_fujifilm_body* body = FindFujifilmBody(code);
  return body ? body->fLens : kPlain;
}

bool HasCenterOffset(const zv_raf_values& raf) {
  return std::abs(raf.fCenterOffsetH) <= kMaxCenterOffset && std::abs(raf.fCenterOffsetV) <= kMaxCenterOffset;
}

/// The optical centre of a body that records it, as a fraction of the area.
dng_point_real64 CenterOf(const zv_raf_values& raf, const dng_rect& area, dng_point_real64 center) {
  // The empty check also guards the divisions below. An offset of 60 on an area 6000 wide is 6
  // pixels, or 0.001, so a centre of 0.5 moves to 0.501. If either offset is out of range, both
  // are ignored.
  if (!HasCenterOffset(raf) || area.IsEmpty()) return center;
  return {center.v + raf.fCenterOffsetV / 10.0 / area.H(), center.h + raf.fCenterOffsetH / 10.0 / area.W()};
}

double At(const std::vector<dng_srational>& values, uint32_t index) {
  Require(index < values.size(), "No such lens sample");
  return values[index].As_real64();
}

}  // namespace

// fMode is read from fLens, so fLens must stay declared before it in the class.
zv_fuji_warp_maker::zv_fuji_warp_maker(const zv_info& info, uint32_t cameraCode)
    : fLens(LensOf(cameraCode)), fMode(fLens.fMode) {
  const zv_raf_values& raf = info.fRAF;
  fOpcodeFlags = 1;
  fName = "Fuji";
  fAutoScale = true;
  fAllowEnlarge = fLens.fEnlarges;
  fHasDistortion = raf.fDistortion.fPresent;
  fHasLateralCA = raf.fLateralColor.fPresent && fLens.fLateralColour;
  fAdjustParams = fLens.fOpticalCentre;
}

uint32_t zv_fuji_warp_maker::SampleCount(const zv_shared&, const zv_info& info, uint32_t plane) const {
  const zv_raf_values& raf = info.fRAF;
  // The file's own count is not enough: a short radius or value list lowers it, which keeps later
  // indexing in bounds.
  const auto countOf = [](const zv_fuji_lens_samples& samples, size_t values) {
    return static_cast<uint32_t>(std::min<size_t>({samples.fCount, samples.fRadius.size(), values}));
  };
  switch (plane) {
    case kDistortionPlane: return countOf(raf.fDistortion, raf.fDistortion.fValue.size());
    case kFirstCAPlane:
    case kSecondCAPlane:
      // Both colour planes share one count, so a short list for either colour shortens both.
      return countOf(raf.fLateralColor, std::min(raf.fLateralColor.fValue.size(), raf.fLateralColor.fBlue.size()));
    default: return 0;
  }
}

bool zv_fuji_warp_maker::RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const {
  const uint32_t count = SampleCount(shared, info, plane);
  if (count == 0) return true;
  if (plane != kDistortionPlane) return false;
  const auto& values = info.fRAF.fDistortion.fValue;
  // A distortion list of zeros would give an identity warp, so it is rejected; the test reads
  // numerators only. Adding count to begin() stays in range because SampleCount is capped by this
  // list's size.
  return std::all_of(values.begin(), values.begin() + count, [](const dng_srational& v) { return v.n == 0; });
}

WarpSample zv_fuji_warp_maker::GetSample(uint32_t index, const zv_shared&, const zv_info& info, const dng_rect&,
                                         uint32_t plane) const {
  const zv_raf_values& raf = info.fRAF;
  if (plane == kDistortionPlane) {
    const double e = At(raf.fDistortion.fRadius, index);
    const double f = At(raf.fDistortion.fValue, index) / 100;
    // The percentage either scales the first radius of the pair or the second. With e = 0.5 and 2
    // percent, f is 0.02 and the pairs are {0.49, 0.5}, {0.5, 0.51} and {0.4902, 0.5} in the order
    // of the cases.
    switch (fMode) {
      case SampleMode::kShrunk: return {(1 - f) * e, e};
      case SampleMode::kGrown: return {e, (1 + f) * e};
      case SampleMode::kDivided: return {e / (1 + f), e};
    }
  }
  if (plane == kFirstCAPlane || plane == kSecondCAPlane) {
    const double c = At(raf.fLateralColor.fRadius, index);
    // Unlike distortion, this value is used as a fraction without dividing by 100: 0.001 at radius
    // 0.5 gives {0.5, 0.5005}.
    const double t = At(plane == kFirstCAPlane ? raf.fLateralColor.fValue : raf.fLateralColor.fBlue, index);
    return {c, (1 + t) * c};
  }
  ThrowProgramError("No such lens plane");
}

void zv_fuji_warp_maker::AdjustParams(const zv_shared&, const zv_info& info, const dng_rect& area,
                                      dng_warp_params_rectilinear& params) const {
  params.fCenter = CenterOf(info.fRAF, area, params.fCenter);
}

void zv_fuji_warp_maker::AdjustLateralCA(const zv_shared&, const zv_info&, Coefficients& first,
                                         Coefficients& second) const {
  if (!fLens.fHalvesLateralColour) return;
  // Halves the departure from 1, not the coefficient itself: 1.002 becomes 1.001. The higher terms
  // are left as fitted.
  first[0] = (first[0] + 1) / 2;
  second[0] = (second[0] + 1) / 2;
}

void BuildFujiVignetteOpcode(const zv_info& info, uint32_t cameraCode, const dng_rect& area, dng_negative& negative) {
  constexpr uint32_t kTerms = 5;
  constexpr double kMaxAttenuation = 1.2;
  constexpr double kMinGain = 0.8333333333333334;
  const zv_raf_values& raf = info.fRAF;
  const zv_fuji_lens_samples& samples = raf.fVignetting;
  if (raf.fVignetteRadius == 0 || area.IsEmpty()) return;
  try {
    const auto n =
        static_cast<uint32_t>(std::min<size_t>({samples.fCount, samples.fRadius.size(), samples.fValue.size()}));
    if (n == 0) return;
    dng_matrix_nr a(n, kTerms);
    dng_vector_nr b(n);
    bool differs = false;
    for (uint32_t i = 0; i < n; ++i) {
      const double r = samples.fRadius[i].As_real64();
      const double percent = samples.fValue[i].As_real64();
      differs |= percent != 100;
      // Brightness becomes the gain that undoes it: 80 percent gives 1.25. Percentages above 120
      // level off at 1 / 1.2 = 0.8333, and a negative one is lifted to the same floor.
      const double gain = std::max(1 / std::min(percent / 100, kMaxAttenuation), kMinGain);
      double power = r * r;
      // Columns hold r^2, r^4 up to r^10, with no constant column, so the fitted gain is exactly 1
      // at the centre. These matrices and vectors count from 1, hence i + 1 and j.
      for (uint32_t j = 1; j <= kTerms; ++j, power *= r * r) a(i + 1, j) = power;
      b[i + 1] = gain - 1;
    }
    if (!differs) return;
    const dng_vector_nr c = SolveLeastSquaresNR(a, b);
    const double diagonal = std::hypot(double(area.W()), double(area.H()));
    // Moves the fit from radii relative to fVignetteRadius to radii relative to half the diagonal.
    // A radius of 2500 with a diagonal of 6000 gives s = 1.44, so the r^2 term is scaled by 1.44
    // and the r^4 term by 2.0736.
    const double s = 1 / std::pow(2 * raf.fVignetteRadius / diagonal, 2);
    dng_vignette_radial_params params;
    for (uint32_t j = 1; j <= kTerms; ++j) params.fCoefficients[j - 1] = c[j] * std::pow(s, j);
    if (LensOf(cameraCode).fOpticalCentre) params.fCenter = CenterOf(raf, area, params.fCenter);
    if (!params.IsValid()) return;
    negative.OpcodeList2().Append(std::make_unique<dng_opcode_FixVignetteRadial>(params, 1));
  } catch (const dng_exception&) {
    // A fit that fails leaves the picture as the camera recorded it.
  }
}
