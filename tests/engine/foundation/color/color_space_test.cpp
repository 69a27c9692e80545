/*
 * Checks colour spaces, gamma curves, white points and output choices against references from
 * outside them. LittleCMS reads the profile bytes a space hands out, and its results are compared
 * with its own sRGB or with the space's matrix and curve. The chromaticity tests use published
 * whites and round trips, and the output tests look at how a choice is named, compared and keyed.
 */
#include "foundation/color/color_space.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <memory>

#include "foundation/color/built_in_profiles.h"
#include "foundation/color/chromaticity.h"
#include "foundation/color/gamma.h"
#include "foundation/color/output_space.h"
#include "foundation/core/byte_order.h"

namespace {

using Handle = std::shared_ptr<void>;

// The shared pointer closes the LittleCMS handle with its last owner, so a test that stops at a
// failed assertion leaks nothing.
Handle Profile(cmsHPROFILE profile) { return {profile, cmsCloseProfile}; }
Handle Profile(std::span<const uint8_t> bytes) { return Profile(cmsOpenProfileFromMem(bytes.data(), bytes.size())); }

// The flag keeps LittleCMS from swapping the calculation for approximate tables, whose error would
// count against the profile. A transform does not need its profiles once created, so callers may
// pass temporaries.
Handle Transform(const Handle& from, uint32_t fromFormat, const Handle& to, uint32_t toFormat) {
  return {
      cmsCreateTransform(from.get(), fromFormat, to.get(), toFormat, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE),
      cmsDeleteTransform};
}

TEST(ColorSpace, SRGBProfileAgreesWithLittleCMS) {
  const Handle transform =
      Transform(Profile(dng_space_sRGB::Get().ICCProfile()), TYPE_RGB_8, Profile(cmsCreate_sRGBProfile()), TYPE_RGB_8);
  for (int i = 0; i < 18 * 18 * 18; ++i) {
    // Counts through 18 levels per channel, 15 apart, so that 17 * 15 = 255 is reached. For i =
    // 325 the colour is (15, 0, 15).
    const std::array<uint8_t, 3> ours = {uint8_t(i % 18 * 15), uint8_t(i / 18 % 18 * 15), uint8_t(i / 324 * 15)};
    std::array<uint8_t, 3> theirs;
    cmsDoTransform(transform.get(), ours.data(), theirs.data(), 1);
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(theirs[k], ours[k], 1) << i;
  }
}

TEST(ColorSpace, EveryProfileDescribesItsMatrixAndCurve) {
  int profiles = 0;
  // Walks the codes from 1 up to the first that has no space. A gap in the codes would end the
  // walk early, which the count after the loop would reveal.
  for (ColorSpaceCode code{1}; GetColorSpaceByCode(code); code = ColorSpaceCode{static_cast<uint32_t>(code) + 1}) {
    const dng_color_space& space = *GetColorSpaceByCode(code);
    if (space.ICCProfile().empty()) continue;
    ++profiles;
    const Handle profile = Profile(space.ICCProfile());
    char name[64] = {};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", name, sizeof name);
    EXPECT_EQ(name, BuiltInProfileName(code));
    // An ICC profile begins with its own size as a big-endian 32-bit number.
    EXPECT_EQ(LoadBigEndian<uint32_t>(space.ICCProfile().data()), space.ICCProfile().size());

    const Handle toXYZ = Transform(profile, space.IsMonochrome() ? TYPE_GRAY_DBL : TYPE_RGB_DBL,
                                   Profile(cmsCreateXYZProfile()), TYPE_XYZ_DBL);
    for (const dng_vector_3& encoded : {dng_vector_3(1, 0, 0), {0, 1, 0}, {0, 0, 1}, {0.5, 0.25, 0.8}}) {
      // A monochrome space has a single column here, so only the first encoded value counts, just
      // as the grey format makes LittleCMS read one number of the three.
      dng_vector linear(space.MatrixToPCS().Cols());
      for (uint32_t k = 0; k < linear.Count(); ++k) linear[k] = space.GammaFunction().EvaluateInverse(encoded[k]);
      double xyz[3];
      cmsDoTransform(toXYZ.get(), encoded.begin(), xyz, 1);
      // Decoding with the curve and then applying the matrix must land where the profile's own
      // tags lead.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], (space.MatrixToPCS() * linear)[k], 6e-4) << name;
    }
  }
  EXPECT_EQ(profiles, 12);
}

TEST(ColorSpace, WhiteIsTheWhiteOfThePCS) {
  for (uint32_t code = 1; code <= 16; ++code) {
    // The white of the PCS gives 1 in each channel, except in the space of code 1, where it sits
    // at about 0.500008.
    const double expected = code == 1 ? 32768.0 / 65535 : 1;
    for (const double channel : GetColorSpaceByCode(ColorSpaceCode{code})->MatrixFromPCS() * PCStoXYZ()) {
      EXPECT_NEAR(channel, expected, 1e-12) << code;
    }
  }
  EXPECT_FALSE(GetColorSpaceByCode(ColorSpaceCode::kNone) || GetColorSpaceByCode(ColorSpaceCode::kLab));
}

TEST(Gamma, CurvesRiseWithoutStepsAndInvert) {
  using enum GammaCurve;
  for (const GammaCurve curve : {kSRGB, kRec2020, k1_8, k2_2, k2_6}) {
    const dng_1d_function& gamma = GammaEncodeFunction(curve);
    // Some 8000 steps of 0.2 percent from near black to white, fine enough to catch a jump where a
    // straight segment meets the power curve.
    for (double x = 1e-7; x < 1; x *= 1.002) {
      const double y = gamma.Evaluate(x), next = gamma.Evaluate(x * 1.002);
      // An encoding may not grow faster than its input in proportion, so a step of 1.002 raises
      // the result by at most that; 1.0021 leaves room for rounding.
      ASSERT_TRUE(next > y && next < y * 1.0021) << x;
      ASSERT_NEAR(gamma.EvaluateInverse(y), x, 1e-6);
    }
    EXPECT_NEAR(gamma.Evaluate(1), 1, 1e-12);
  }
  // Near black the slope is held at 32. A bare power of 1 / 2.2 would give about 8e-5 here instead
  // of 3.2e-8.
  EXPECT_NEAR(dng_function_GammaEncode_2_2::Get().Evaluate(1e-9), 32e-9, 1e-12);
}

TEST(Chromaticity, KnowsTheStandardWhites) {
  EXPECT_NEAR(XYToTemperatureTint(D50_xy()).temperature, 5000.7, 0.1);
  EXPECT_NEAR(XYToTemperatureTint({0.3127, 0.3290}).temperature, 6503.7, 0.1);
  // D65 lies off the black-body curve, hence a tint that is not zero.
  EXPECT_NEAR(XYToTemperatureTint({0.3127, 0.3290}).tint, 9.77, 0.01);
  EXPECT_NEAR(TemperatureTintToXY(2856, 0).x, 0.44757, 2e-4);
  EXPECT_NEAR(TemperatureTintToXY(1000, 0).x, 0.68673, 1e-5);
  // Colours beyond the range are held at its ends, 100,000 and 1666.67 K, which are 10 and 600 in
  // millionths of a reciprocal kelvin.
  EXPECT_NEAR(XYToTemperatureTint({0.2, 0.15}).temperature, 100'000, 0.01);
  EXPECT_NEAR(XYToTemperatureTint({0.7, 0.29}).temperature, 1666.67, 0.01);
  // Black has no chromaticity, as its sum is 0, so D50 stands in.
  EXPECT_EQ(XYZtoXY({0, 0, 0}), D50_xy());
}

TEST(Chromaticity, TemperatureAndTintRoundTrip) {
  for (double temperature = 2000; temperature < 50'000; temperature *= 1.2) {
    for (const double tint : {-150, 0, 60}) {
      const auto again = XYToTemperatureTint(TemperatureTintToXY(temperature, tint));
      // The error is relative, because the temperatures run from 2000 to about 44,000.
      EXPECT_NEAR(again.temperature / temperature, 1, 1e-3);
      EXPECT_NEAR(again.tint, tint, 0.01);
    }
  }
}

TEST(OutputSpace, ChoosesByExactName) {
  zv_output_color_space space;
  EXPECT_TRUE(space.SetByName("Display P3"));
  // A difference in case alone is enough to refuse a name, and so is an empty one.
  EXPECT_FALSE(space.SetByName("srgb iec61966-2.1") || space.SetByName("Linear ProPhoto") || space.SetByName(""));
  // Comparing addresses shows that the choice hands out the space's own bytes and no copy.
  EXPECT_EQ(space.ICCProfileData().data(), dng_space_DisplayP3::Get().ICCProfile().data());
  EXPECT_TRUE(space.SetByName("Lab Color"));
  EXPECT_TRUE(space.ICCProfileData().empty() && space.IsDisplaySpace());
}

TEST(OutputSpace, CustomProfilesGetKeysOfTheirOwn) {
  // Bytes 12 to 15 of an ICC header hold the device class: "prtr" for a printer, "mntr" for a
  // monitor.
  const auto printer = AsBytes("............prtr");
  zv_output_color_space first, second;
  first.SetCustomProfile(ColorSpaceCode::kCustomRGB, "Paper", printer);
  second.SetCustomProfile(ColorSpaceCode::kCustomGray, "Paper", printer);
  EXPECT_GT(first.Code(), static_cast<uint32_t>(ColorSpaceCode::kCustomCMYK));
  EXPECT_NE(first.Code(), second.Code());
  EXPECT_TRUE(first.IsPrintSpace());
  // The same printer bytes do not make a grey profile a print space.
  EXPECT_FALSE(second.IsPrintSpace());

  // The settings compare the choice, by code and name; the caches keep each profile apart.
  zv_output_color_space same, renamed;
  same.SetCustomProfile(ColorSpaceCode::kCustomRGB, "Paper", AsBytes("............mntr"));
  renamed.SetCustomProfile(ColorSpaceCode::kCustomRGB, "Paper 2", printer);
  EXPECT_TRUE(same == first);
  EXPECT_NE(same.Code(), first.Code());
  EXPECT_FALSE(second == first || renamed == first || zv_output_color_space() == first);
}

}  // namespace
