/*
 * Creates one colour space object for each built-in code and hands it out by number. The first
 * call of GetColorSpaceByCode fills the whole table, joining the matrix, the encoding curve and
 * the ICC bytes of each code; later calls only index it. A new code below kGrayLinear needs its
 * own cases in MatrixToPCSOf and GammaOf, or it becomes a linear grey space.
 */
#include "foundation/color/color_space.h"

#include <array>
#include <utility>

#include "foundation/color/built_in_profiles.h"
#include "foundation/color/chromaticity.h"
#include "foundation/color/gamma.h"

namespace {

using enum ColorSpaceCode;

// An encoded 1 is level 65535 while the white sits at 32768, so full scale is almost twice the
// white.
constexpr double kFlatXYZHeadroom = 65535.0 / 32768;

/// Published matrices are rounded; this scales their rows so that (1, 1, 1) is exactly the white of the PCS.
dng_matrix Primaries(const dng_matrix_3by3& rounded) {
  // The sums of the Corvane RGB matrix's last row give 0.8250 where the PCS white needs about
  // 0.8251, so that row is scaled by about 1.0001.
  const dng_vector_3 wanted = PCStoXYZ();
  const dng_vector_3 actual = rounded * dng_vector_3(1, 1, 1);
  return dng_matrix_3by3(wanted[0] / actual[0], wanted[1] / actual[1], wanted[2] / actual[2]) * rounded;
}

dng_matrix MatrixToPCSOf(ColorSpaceCode code) {
  switch (code) {
    case kFlatXYZ: return kFlatXYZHeadroom * PCStoXYZ().AsDiagonal();
    case kCorvaneRGB:
    case kCorvaneRGBLinear: return Primaries({0.6097, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0195, 0.0609, 0.7446});
    case kColorMatch: return Primaries({0.5094, 0.3208, 0.1339, 0.2749, 0.6581, 0.0670, 0.0243, 0.1087, 0.6919});
    case kProPhoto:
    case kProPhotoLinear:
    case kProPhotoSRGBGamma:
    case kProPhoto22: return Primaries({0.7977, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0, 0, 0.8249});
    case kSRGB:
    case kSRGBLinear: return Primaries({0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141});
    case kDCIP3: return Primaries({0.4862, 0.3239, 0.1542, 0.2267, 0.7103, 0.0630, -0.0008, 0.0432, 0.7827});
    case kDisplayP3: return Primaries({0.5151, 0.2920, 0.1571, 0.2412, 0.6922, 0.0666, -0.0010, 0.0419, 0.7843});
    case kRec2020: return Primaries({0.6735, 0.1657, 0.1251, 0.2791, 0.6753, 0.0456, -0.0019, 0.0300, 0.7971});
    // Grey spaces get a single column, which is what IsMonochrome tests for.
    default: return PCStoXYZ().AsColumn();
  }
}

const dng_1d_function& GammaOf(ColorSpaceCode code) {
  switch (code) {
    case kSRGB:
    case kProPhotoSRGBGamma:
    case kDisplayP3: return dng_function_GammaEncode_sRGB::Get();
    case kColorMatch:
    case kProPhoto:
    case kGrayGamma18: return dng_function_GammaEncode_1_8::Get();
    case kCorvaneRGB:
    case kProPhoto22:
    case kGrayGamma22: return dng_function_GammaEncode_2_2::Get();
    case kDCIP3: return dng_function_GammaEncode_2_6::Get();
    case kRec2020: return dng_function_GammaEncode_Rec2020::Get();
    default: return dng_1d_identity::Get();
  }
}

/// Indexed by code. Never destroyed: the engine's threads may still be rendering while the process exits.
auto MakeBuiltInSpaces() {
  std::array<const dng_color_space*, static_cast<size_t>(kGrayLinear) + 1> spaces{};
  // Starts at 1 so that kNone stays null.
  for (uint32_t number = 1; number < spaces.size(); ++number) {
    const ColorSpaceCode code{number};
    spaces[number] = new dng_color_space(MatrixToPCSOf(code), GammaOf(code), MakeBuiltInProfile(code));
  }
  return spaces;
}

}  // namespace

// IsMonochrome reads fMatrixToPCS, so that member must stay declared before fMatrixFromPCS. A
// single column has no inverse; a grey space takes Y instead, which returns the grey value because
// the white has a Y of 1.
dng_color_space::dng_color_space(const dng_matrix& toPCS, const dng_1d_function& gamma, std::vector<uint8_t> profile)
    : fMatrixToPCS(toPCS),
      fMatrixFromPCS(IsMonochrome() ? dng_matrix(1, 3, {0, 1, 0}) : Invert(toPCS)),
      fGamma(gamma),
      fProfile(std::move(profile)) {}

const dng_color_space* GetColorSpaceByCode(ColorSpaceCode code) {
  static const auto spaces = MakeBuiltInSpaces();
  const auto number = static_cast<uint32_t>(code);
  // Codes from kLab upwards lie past the end of the table and give null.
  return number < spaces.size() ? spaces[number] : nullptr;
}

const dng_color_space& dng_space_fakeRGB::Get() {
  // A separate object, so a comparison by address tells it from the space of kCorvaneRGBLinear,
  // although matrix and curve are the same.
  static const auto& space = *new dng_color_space(MatrixToPCSOf(kCorvaneRGB), dng_1d_identity::Get());
  return space;
}
