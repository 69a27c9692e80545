#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"

/// The numbers are stored in settings and serve as cache keys.
enum class ColorSpaceCode : uint32_t {
  kNone = 0,
  kFlatXYZ = 1,  ///< XYZ relative to the white, which is encoded as the 16-bit level 0x8000.
  kCorvaneRGB = 2,
  kColorMatch = 3,
  kProPhoto = 4,
  kSRGB = 5,
  kCorvaneRGBLinear = 6,
  kSRGBLinear = 7,
  kProPhotoLinear = 8,
  kProPhotoSRGBGamma = 9,
  kProPhoto22 = 10,
  kDCIP3 = 11,
  kDisplayP3 = 12,
  kRec2020 = 13,
  kGrayGamma18 = 14,
  kGrayGamma22 = 15,
  kGrayLinear = 16,

  // These have no dng_color_space.
  kLab = 17,
  kCustomGray = 18,
  kCustomRGB = 19,
  kCustomCMYK = 20,
};

/// Linear primaries and an encoding curve. The profile connection space (PCS) is XYZ with the D50 white.
class dng_color_space {
 public:
  /// `toPCS` is 3 x 3, or 3 x 1 for a grey space. The curve must outlive the space.
  dng_color_space(const dng_matrix& toPCS, const dng_1d_function& gamma, std::vector<uint8_t> profile = {});
  dng_color_space(const dng_color_space&) = delete;
  dng_color_space& operator=(const dng_color_space&) = delete;

  const dng_matrix& MatrixToPCS() const { return fMatrixToPCS; }
  const dng_matrix& MatrixFromPCS() const { return fMatrixFromPCS; }
  bool IsMonochrome() const { return fMatrixToPCS.Cols() == 1; }

  /// From linear light to encoded values.
  const dng_1d_function& GammaFunction() const { return fGamma; }
  bool IsLinear() const { return fGamma.IsIdentity(); }

  /// Empty for the working spaces that are never written to a file.
  std::span<const uint8_t> ICCProfile() const { return fProfile; }

 private:
  dng_matrix fMatrixToPCS;
  dng_matrix fMatrixFromPCS;
  const dng_1d_function& fGamma;
  std::vector<uint8_t> fProfile;
};

/// Null for a code without a built-in space. There is one object of each, so spaces may be compared by address.
const dng_color_space* GetColorSpaceByCode(ColorSpaceCode code);

template <ColorSpaceCode kCode>
struct dng_built_in_space {
  static const dng_color_space& Get() { return *GetColorSpaceByCode(kCode); }
};

using dng_space_FlatXYZ = dng_built_in_space<ColorSpaceCode::kFlatXYZ>;
using dng_space_CorvaneRGB = dng_built_in_space<ColorSpaceCode::kCorvaneRGB>;
using dng_space_ColorMatch = dng_built_in_space<ColorSpaceCode::kColorMatch>;
using dng_space_ProPhoto = dng_built_in_space<ColorSpaceCode::kProPhoto>;
using dng_space_sRGB = dng_built_in_space<ColorSpaceCode::kSRGB>;
using dng_space_CorvaneRGB_Linear = dng_built_in_space<ColorSpaceCode::kCorvaneRGBLinear>;
using dng_space_sRGB_Linear = dng_built_in_space<ColorSpaceCode::kSRGBLinear>;
using dng_space_ProPhoto_Linear = dng_built_in_space<ColorSpaceCode::kProPhotoLinear>;
using dng_space_ProPhoto_sRGBGamma = dng_built_in_space<ColorSpaceCode::kProPhotoSRGBGamma>;
using dng_space_ProPhoto_22 = dng_built_in_space<ColorSpaceCode::kProPhoto22>;
using dng_space_DCIP3 = dng_built_in_space<ColorSpaceCode::kDCIP3>;
using dng_space_DisplayP3 = dng_built_in_space<ColorSpaceCode::kDisplayP3>;
using dng_space_Rec2020 = dng_built_in_space<ColorSpaceCode::kRec2020>;
using dng_space_GrayGamma18 = dng_built_in_space<ColorSpaceCode::kGrayGamma18>;
using dng_space_GrayGamma22 = dng_built_in_space<ColorSpaceCode::kGrayGamma22>;
using dng_space_Gray_Linear = dng_built_in_space<ColorSpaceCode::kGrayLinear>;

/// Linear Corvane RGB as an object of its own, without a code.
struct dng_space_fakeRGB {
  static const dng_color_space& Get();
};
