/*
 * Turns a table of recipes into the bytes of ICC profiles. MakeBuiltInProfile looks up the recipe,
 * adds the tags that the spaces have in common, then a power curve if the recipe has a gamma, and
 * lastly what AddOwnTags holds for that one space. A recipe with gamma 0 must get its curve from
 * AddOwnTags, otherwise the profile has none. The writer stores tags in the order of the calls, so
 * moving a call changes the bytes.
 */
#include "foundation/color/built_in_profiles.h"

#include <algorithm>
#include <array>

#include "foundation/color/display_profile_writer.h"
#include "foundation/color/gamma.h"
#include "foundation/core/byte_order.h"

namespace {

using enum ColorSpaceCode;
using XYZ = DisplayProfileWriter::XYZ;
using Colorants = std::array<XYZ, 3>;

constexpr std::string_view kCopyright = "No copyright; use freely.";

constexpr XYZ kD50 = {0.96429, 1, 0.8251};
constexpr XYZ kD65 = {0.95045, 1, 1.08905};
// Not interchangeable with kD65: in 16-bit fractions 0.9505 is stored as 62292 and 0.95045 as
// 62289.
constexpr XYZ kGrayWhite = {0.9505, 1, 1.0891};
// The recipe of kProPhoto keeps figures of its own, which differ slightly: its first red value is
// stored as 52276, this one as 52280.
constexpr Colorants kProPhotoColorants = {
    {{0.79773, 0.28806, 0}, {0.13516, 0.71187, 0.00002}, {0.03131, 0.00008, 0.82487}}};

// What sets one space's profile apart from the others. The defaults suit a colour space without a
// black point tag.
struct Recipe {
  ColorSpaceCode code;
  std::string_view name;
  XYZ white;
  Colorants colorants{};  ///< All zero for grey.
  double gamma = 0;       ///< 0 where the curve is not a plain power.
  bool hasBlackPoint = false;
  DisplayProfileWriter::Header header{};
};

// Codes that are absent here, such as kFlatXYZ and kSRGBLinear, have no profile. The order of the
// entries does not matter, as they are searched by code.
constexpr Recipe kRecipes[] = {
    {.code = kSRGB,
     .name = "sRGB IEC61966-2.1",
     .white = kD65,
     .colorants = {{{0.43607, 0.22249, 0.01392}, {0.38515, 0.71687, 0.09708}, {0.14307, 0.06061, 0.7141}}},
     .hasBlackPoint = true},
    {.code = kCorvaneRGB,
     .name = "Corvane RGB (1998)",
     .white = kD65,
     .colorants = {{{0.60974, 0.31111, 0.01947}, {0.20528, 0.62567, 0.06087}, {0.14919, 0.06322, 0.74457}}},
     .gamma = 2.2,
     .hasBlackPoint = true},
    {.code = kColorMatch,
     .name = "ColorMatch RGB",
     .white = kD50,
     .colorants = {{{0.50945, 0.27495, 0.02426}, {0.32085, 0.6581, 0.10875}, {0.13391, 0.06697, 0.69189}}},
     .gamma = 1.8,
     .hasBlackPoint = true},
    {.code = kProPhoto,
     .name = "ProPhoto RGB",
     .white = {0.9642, 1, 0.82489},
     .colorants = {{{0.79767, 0.28804, 0}, {0.13519, 0.71188, 0}, {0.03134, 0.00009, 0.82491}}},
     .gamma = 1.8},
    {.code = kProPhoto22, .name = "ProPhoto 2.2", .white = kD50, .colorants = kProPhotoColorants, .gamma = 2.2},
    {.code = kProPhotoLinear, .name = "Linear ProPhoto", .white = kD50, .colorants = kProPhotoColorants, .gamma = 1},
    {.code = kDCIP3,
     .name = "DCI P3",
     .white = {0.89459, 1, 0.95441},
     .colorants = {{{0.48616, 0.22668, -0.00081}, {0.32385, 0.71033, 0.04324}, {0.15419, 0.06299, 0.78246}}},
     .gamma = 2.6},
    {.code = kDisplayP3,
     .name = "Display P3",
     .white = kD65,
     .colorants = {{{0.51512, 0.2412, -0.00105}, {0.29198, 0.69225, 0.04189}, {0.1571, 0.06657, 0.78407}}},
     .header = {.version4 = true}},
    {.code = kRec2020,
     .name = "Rec. 2020",
     .white = {0.95047, 1, 1.08905},
     .colorants = {{{0.67348, 0.27904, -0.00194}, {0.16568, 0.67535, 0.02998}, {0.12505, 0.04561, 0.79684}}},
     .header = {.version4 = true, .colorimetric = true}},
    {.code = kGrayGamma18,
     .name = "Gray Gamma 1.8",
     .white = kGrayWhite,
     .gamma = 1.8,
     .hasBlackPoint = true,
     .header = {.gray = true}},
    {.code = kGrayGamma22,
     .name = "Gray Gamma 2.2",
     .white = kGrayWhite,
     .gamma = 2.2,
     .hasBlackPoint = true,
     .header = {.gray = true}},
    {.code = kGrayLinear,
     .name = "Gray Gamma 1.0",
     .white = {0.9505, 1, 1.08911},
     .gamma = 1,
     .header = {.gray = true, .colorimetric = true}},
};

const Recipe* FindRecipe(ColorSpaceCode code) {
  const Recipe* recipe = std::ranges::find(kRecipes, code, &Recipe::code);
  return recipe == std::end(kRecipes) ? nullptr : recipe;
}

/// The reference display and viewing conditions of IEC 61966-2-1, in candela per square metre where absolute.
void AddSRGBTags(DisplayProfileWriter& profile) {
  constexpr uint32_t kCurveSamples = 1024;
  // A profile's curve leads from encoded values to linear light, while the engine's function
  // encodes, hence the inverse.
  profile.SetSampledCurve(dng_1d_inverse(dng_function_GammaEncode_sRGB::Get()), kCurveSamples);
  profile.AddDescription(FourCC("dmnd"), "IEC");
  profile.AddDescription(FourCC("dmdd"), "IEC 61966-2.1 default RGB colour space");
  profile.AddDescription(FourCC("vued"), "Reference viewing conditions of IEC 61966-2.1");
  profile.AddD50ViewingConditions({19.6445, 20.3718, 16.8089}, {3.92889, 4.07439, 3.36179});
  // The D65 white at a luminance of 80: 76.0365 / 80 is about 0.9505.
  profile.AddXYZ(FourCC("lumi"), {76.0365, 80, 87.1246});
  profile.AddD65Measurement(0.01);
  profile.AddSignature(FourCC("tech"), FourCC("CRT "));
}

void AddOwnTags(DisplayProfileWriter& profile, ColorSpaceCode code) {
  switch (code) {
    case kSRGB: AddSRGBTags(profile); break;
    case kProPhoto:
      profile.AddDescription(FourCC("dmnd"), "ISO");
      profile.AddDescription(FourCC("dmdd"), "Reference output medium metric (ROMM)");
      break;
    case kDisplayP3:
      // The parameters are exponent, scale, offset, toe slope and toe end. A value x from 0.039 up
      // decodes to (0.948 x + 0.052)^2.4 and a lower one to 0.0769958 x; at 0.039 both give about
      // 0.003, so the pieces meet.
      profile.SetParametricCurve({2.4, 0.948, 0.052, 0.0769958, 0.039});
      // Bradford's transform from D65 to D50.
      profile.AddAdaptation({1.04788, 0.02292, -0.0502, 0.02959, 0.99048, -0.01706, -0.00923, 0.01508, 0.75168});
      break;
    // Scale and offset add up to 1, so an encoded 1 decodes to exactly 1. The toe ends at
    // 0.0812378, which is about 0.018 in linear light.
    case kRec2020: profile.SetParametricCurve({2.22223, 0.909668, 0.090332, 0.222229, 0.0812378}); break;
    default: break;
  }
}

}  // namespace

std::vector<uint8_t> MakeBuiltInProfile(ColorSpaceCode code) {
  const Recipe* recipe = FindRecipe(code);
  if (!recipe) return {};

  DisplayProfileWriter profile(recipe->header);
  profile.AddDescription(FourCC("desc"), recipe->name);
  profile.AddCopyright(kCopyright);
  profile.AddXYZ(FourCC("wtpt"), recipe->white);
  // The empty braces are a black point of zero in X, Y and Z.
  if (recipe->hasBlackPoint) profile.AddXYZ(FourCC("bkpt"), {});
  // A grey profile has no primaries; its colorants are left at zero and not written.
  if (!recipe->header.gray) {
    profile.AddXYZ(FourCC("rXYZ"), recipe->colorants[0]);
    profile.AddXYZ(FourCC("gXYZ"), recipe->colorants[1]);
    profile.AddXYZ(FourCC("bXYZ"), recipe->colorants[2]);
  }
  if (recipe->gamma > 0) profile.SetPowerCurve(recipe->gamma);
  AddOwnTags(profile, code);
  return profile.Finish();
}

// The name is a string literal, so the view stays valid for the whole run. It is empty for a code
// without a recipe.
std::string_view BuiltInProfileName(ColorSpaceCode code) {
  const Recipe* recipe = FindRecipe(code);
  return recipe ? recipe->name : "";
}
