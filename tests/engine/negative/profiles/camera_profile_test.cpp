/*
 * Checks how camera profiles are parsed, hashed, validated, matched by name and turned into colour
 * transforms. MakeProfile fills a profile through setters, while ReadProfile writes tags to bytes
 * and parses them back. Fingerprints often stand in for a full comparison, since equal stored
 * content must hash alike however it was reached. The ProfileList fixture adds a negative that
 * owns the profiles given to it, and ColorSpec reuses it to blend matrices for a white point.
 */
#include "negative/profiles/camera_profile.h"

#include <gtest/gtest.h>

#include <thread>

#include "negative/profiles/color_spec.h"
#include "support/parsed_tiff.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

using test::TiffBuilder;
using test::TiffDirectory;

const dng_matrix_3by3 kDaylight(0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668);
const dng_matrix_3by3 kTungsten(0.7234, -0.1413, -0.0600, -0.3631, 1.1150, 0.2850, -0.0382, 0.1335, 0.6437);
const dng_matrix_3by3 kForward(0.7637, 0.0805, 0.1201, 0.2649, 0.9179, -0.1828, 0.0137, -0.2456, 1.0570);

std::unique_ptr<dng_camera_profile> MakeProfile(std::string_view name) {
  auto profile = std::make_unique<dng_camera_profile>();
  profile->SetName(name);
  profile->SetCalibrationIlluminant1(kLightD65);
  profile->SetColorMatrix1(kDaylight);
  profile->SetCalibrationIlluminant2(kLightStandardA);
  profile->SetColorMatrix2(kTungsten);
  return profile;
}

/// Two hues and two saturations, without the entries for grey.
TiffDirectory ProfileTags() {
  // With grey left out, each table has 2 entries of 3 floats. The four hue shifts differ, so a
  // lookup shows which table and hue it used.
  return test::MinimalDNG()
      .SetText(kTagProfileName, "Vivid")
      .Set(kTagCalibrationIlluminant1, kTypeShort, {kLightD65})
      .Set(kTagCalibrationIlluminant2, kTypeShort, {kLightStandardA})
      .Set(kTagColorMatrix2, kTypeSRational, {0.72, -0.14, -0.06, -0.36, 1.11, 0.28, -0.04, 0.13, 0.64})
      .Set(kTagProfileHueSatMapDims, kTypeLong, {2, 2})
      .Set(kTagProfileHueSatMapData1, kTypeFloat, {10, 1, 1, 20, 1, 1})
      .Set(kTagProfileHueSatMapData2, kTypeFloat, {30, 1, 1, 40, 1, 1})
      .Set(kTagProfileToneCurve, kTypeFloat, {0, 0, 0.25, 0.5, 1, 1})
      .Set(kTagBaselineExposureOffset, kTypeSRational, {-0.354});
}

std::optional<dng_camera_profile> ReadProfile(const TiffDirectory& tags, bool bigEndian = false) {
  const auto bytes = TiffBuilder(bigEndian, kMagicCameraProfile).Finish(tags);
  dng_stream stream(bytes);
  dng_camera_profile profile;
  return profile.ParseExtended(stream) ? std::optional(profile) : std::nullopt;
}

TEST(CameraProfile, ReadsAlikeInBothByteOrders) {
  const auto profile = ReadProfile(ProfileTags(), true);
  ASSERT_TRUE(profile && profile->IsValid(3));
  EXPECT_EQ(profile->ToneCurve().fCoord.at(1), dng_point_real64(0.5, 0.25));
  EXPECT_EQ(profile->BaselineExposureOffset(), dng_srational(-35, 100));
  EXPECT_EQ(profile->Fingerprint(), ReadProfile(ProfileTags())->Fingerprint());

  const auto shiftAt = [&](double kelvin) {
    return profile->HueSatMapForWhite(TemperatureTintToXY(kelvin, 0))->GetDelta(1, 1, 0).fHueShift;
  };
  // 7000 K and 2500 K are outside the two illuminants, so the nearer table is used unblended. In
  // between, the weight follows reciprocal temperature: with D65 at 6500 K (153.85 mireds) and A
  // at 2850 K (350.88), 4000 K is 250 mireds, and (250 - 153.85) / 197.03 = 0.4880.
  EXPECT_EQ(shiftAt(7000), 20);
  EXPECT_EQ(shiftAt(2500), 40);
  EXPECT_NEAR(shiftAt(4000), 20 + 20 * 0.4880, 0.01);
}

TEST(CameraProfile, TablesLargerThanTheFileAreRefused) {
  TiffDirectory tags = ProfileTags().Remove(kTagProfileHueSatMapData2);
  // The count of 300,000,000 agrees with 10000 by 10000 entries of 3 floats, so the dimensions
  // give no ground for refusal; the length of the file does.
  tags.Set(kTagProfileHueSatMapDims, kTypeLong, {10000, 10000});
  EXPECT_FALSE(ReadProfile(tags.Set(kTagProfileHueSatMapData1, kTypeFloat, {0, 1, 1}, 300'000'000)));
}

TEST(CameraProfile, TheFingerprintCoversExactlyTheStoredForm) {
  dng_camera_profile profile;
  profile.SetCalibrationIlluminant1(kLightD65);
  profile.SetColorMatrix1(dng_matrix::Identity(3));
  // Taken before the name is set, to show that SetName replaces a fingerprint already asked for.
  const dng_fingerprint nameless = profile.Fingerprint();
  profile.SetName("N");

  dng_md5_printer expected;
  expected.ProcessValues(uint16_t{21});
  // Matrix entries are hashed as fractions of 10000. The ones of the identity are at positions 0,
  // 4 and 8, hence i % 4.
  for (int i = 0; i < 9; ++i) expected.ProcessValues(i % 4 == 0 ? 10000 : 0, 10000);
  expected.ProcessValues('N', 0U);
  EXPECT_EQ(profile.Fingerprint(), expected.Result());
  EXPECT_NE(profile.Fingerprint(), nameless);
}

TEST(CameraProfile, AFourColourProfileHasTheFingerprintOfItsFourColours) {
  // The second green takes the first one's row.
  const auto fourColours = [](const dng_matrix& m) {
    return dng_matrix_4by3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2], m[1][0],
                           m[1][1], m[1][2]);
  };
  const auto three = MakeProfile("Standard");
  dng_camera_profile expected;
  expected.SetName("Standard");
  expected.SetCalibrationIlluminant1(kLightD65);
  expected.SetColorMatrix1(fourColours(three->ColorMatrix1()));
  expected.SetCalibrationIlluminant2(kLightStandardA);
  expected.SetColorMatrix2(fourColours(three->ColorMatrix2()));
  EXPECT_NE(expected.Fingerprint(), three->Fingerprint());
  // Asking first may leave a computed fingerprint in the profile, and the conversion must not let
  // that old value survive.
  for (const bool askedBefore : {false, true}) {
    SCOPED_TRACE(askedBefore ? "asked for before" : "not asked for before");
    const auto profile = MakeProfile("Standard");
    if (askedBefore) {
      EXPECT_EQ(profile->Fingerprint(), three->Fingerprint());
    }
    profile->SetFourColorBayer();
    EXPECT_EQ(profile->ColorMatrix1(), expected.ColorMatrix1());
    EXPECT_EQ(profile->Fingerprint(), expected.Fingerprint());
  }
}

TEST(CameraProfile, ThreadsMayAskForTheFingerprintTogether) {
  const auto profile = MakeProfile("Shared");
  const dng_fingerprint expected = MakeProfile("Shared")->Fingerprint();
  // The copy is made here while the main thread asks the original, so copying and computing can
  // overlap. Declared last, the thread joins before the objects it refers to are destroyed.
  const std::jthread other([&] { EXPECT_EQ(dng_camera_profile(*profile).Fingerprint(), expected); });
  EXPECT_EQ(profile->Fingerprint(), expected);
}

TEST(CameraProfile, Validity) {
  const auto profile = MakeProfile("");
  EXPECT_FALSE(profile->IsValid(4));
  // A forward matrix has to take camera (1, 1, 1) to the D50 white. The rows of kForward sum to
  // 0.9643, 1.0000 and 0.8251, which is that white; a factor of 1.02 moves it too far.
  profile->SetForwardMatrix1(1.02 * kForward);
  EXPECT_FALSE(profile->IsValid(3));
  profile->SetForwardMatrix1(kForward);
  EXPECT_TRUE(profile->IsValid(3));
  // A diagonal with a zero is singular, so camera values could not be taken back to XYZ.
  profile->SetColorMatrix2(dng_matrix_3by3(1, 1, 0));
  EXPECT_FALSE(profile->IsValid(3));
}

TEST(CameraProfile, NamesSplitIntoBaseAndVersion) {
  // After a v the number counts hundreds, while 4.4 is simply 44. A beta starts ten below its
  // release: V3 Beta is 300 - 10 = 290, and beta 2 alone is -10 + 2 = -8. A name with a bare
  // number, or one that would leave an empty base, stays whole.
  const std::tuple<const char*, const char*, int32_t> kCases[] = {
      {"Standard v2", "Standard", 200}, {"Tvq 4.4", "Tvq", 44}, {"Faithful beta 2", "Faithful", -8},
      {"Vivid V3 Beta", "Vivid", 290},  {" beta", " beta", 0},  {"Mode 1", "Mode 1", 0},
  };
  for (const auto& [name, base, version] : kCases) {
    EXPECT_EQ(SplitCameraProfileName(name).fBase.Str(), base);
    EXPECT_EQ(SplitCameraProfileName(name).fVersion, version) << name;
  }
}

class ProfileList : public testing::Test {
 protected:
  ProfileList() { fNegative->SetColorChannels(3); }

  std::string NameFor(const dng_camera_profile_id& id, bool useDefault = false) const {
    const dng_camera_profile* profile = fNegative->ProfileByID(id, useDefault);
    return profile ? profile->Name().Str() : "none";
  }

  dng_host fHost;
  std::unique_ptr<dng_negative> fNegative = dng_negative::Make(fHost);
};

TEST_F(ProfileList, FindsTheBestMatch) {
  for (const char* name : {"Neutral", "Tvq 4.2", "Tvq 3.3"}) fNegative->AddProfile(MakeProfile(name));
  const dng_fingerprint oldest = fNegative->ProfileByIndex(2).Fingerprint();
  EXPECT_EQ(NameFor({"Tvq 4.4"}), "Tvq 4.2");
  // A matching fingerprint outweighs the closer version, 4.2, but in the next lookup an exact name
  // outweighs the fingerprint of another profile.
  EXPECT_EQ(NameFor({"Tvq 4.4", oldest}), "Tvq 3.3");
  EXPECT_EQ(NameFor({"Neutral", oldest}), "Neutral");
  EXPECT_EQ(NameFor({"Vivid"}), "none");
  EXPECT_EQ(NameFor({"Vivid"}, true), "Neutral");
}

TEST_F(ProfileList, ANamedProfileSucceedsItsEmbeddedCopy) {
  auto embedded = MakeProfile("");
  embedded->SetWasReadFromDNG();
  fNegative->AddProfile(std::move(embedded));
  EXPECT_EQ(NameFor({}, true), "Embedded");
  // Four additions leave two profiles: the unnamed embedded one gives way to a named one with the
  // same matrices, and the second Standard repeats the first. Other shares those matrices but is
  // kept for its name.
  for (const char* name : {"Standard", "Other", "Standard"}) fNegative->AddProfile(MakeProfile(name));
  EXPECT_EQ(fNegative->ProfileCount(), 2U);
  EXPECT_EQ(fNegative->ProfileToEmbed(fNegative->Metadata()), &fNegative->ProfileByIndex(1));
}

using ColorSpec = ProfileList;

TEST_F(ColorSpec, TheCameraNeutralMapsToD50AndBackToItsWhite) {
  fNegative->SetAnalogBalance(dng_vector_3(1.2, 1, 1.1));
  fNegative->SetCameraCalibration1(dng_matrix_3by3(1.03, 1, 0.98));
  // The four-colour variant must come last: it switches the shared negative to four channels,
  // which the three-row matrices of the other variants don't fit.
  for (const std::string_view variant : {"matrix", "forward", "four colours"}) {
    const auto profile = MakeProfile(variant);
    if (variant == "forward") profile->SetForwardMatrix2(kForward);
    if (variant == "four colours") {
      profile->SetFourColorBayer();
      fNegative->SetColorChannels(4);
    }
    dng_color_spec spec(*fNegative, profile.get());
    for (const double kelvin : {2500, 4000, 9000}) {
      const dng_xy_coord white = TemperatureTintToXY(kelvin, 10);
      spec.SetWhite(white);
      const dng_vector xyz = spec.CameraToXYZD50() * spec.CameraWhite();
      for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], PCStoXYZ()[i], 1e-9) << variant << ' ' << kelvin;
      EXPECT_NEAR(spec.WhiteForNeutral(spec.CameraWhite()).x, white.x, 1e-6);
      EXPECT_NEAR(spec.WhiteForNeutral(spec.CameraWhite()).y, white.y, 1e-6);
    }
  }
}

TEST_F(ColorSpec, BlendsByMiredsAndHeedsTheCalibrationSignature) {
  const auto profile = MakeProfile("");
  const auto redGainAt = [&](double kelvin) {
    return dng_color_spec(*fNegative, profile.get()).FindXYZtoCamera(TemperatureTintToXY(kelvin, 0)).fXYZtoCamera[0][0];
  };
  const double daylight = profile->ColorMatrix1()[0][0];
  EXPECT_NEAR(redGainAt(4000), Lerp(daylight, profile->ColorMatrix2()[0][0], 0.4880), 1e-4);

  // 7000 K uses the first matrix unblended and doubling is exact in floating point, so no
  // tolerance is needed. Once the profile's signature differs from the negative's, the calibration
  // is left out.
  fNegative->SetCameraCalibration1(dng_matrix_3by3(2, 1, 1));
  EXPECT_EQ(redGainAt(7000), 2 * daylight);
  profile->SetProfileCalibrationSignature("somebody else");
  EXPECT_EQ(redGainAt(7000), daylight);

  EXPECT_RAISES(kErrorBadFormat, dng_color_spec(*fNegative, nullptr));
}

TEST_F(ColorSpec, BradfordAdaptationMatchesThePublishedMatrix) {
  const dng_matrix_3by3 d65ToD50(1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519);
  EXPECT_TRUE(MapWhiteMatrix({0.3127, 0.3290}, D50_xy()).AlmostEqual(d65ToD50, 1e-4));
}

TEST(ExtraProfiles, OnlyTheSoundOnesAreKept) {
  TiffBuilder builder;
  const auto add = [&](const TiffDirectory& tags) -> double {
    return builder.Add(TiffBuilder(true, kMagicCameraProfile).Finish(tags));
  };
  // The first offset is beyond the end of the file, the second points into the header and the
  // third is a profile without colour matrices, so just the last is sound. It joins the negative's
  // own profile, which makes two.
  const std::vector<double> offsets = {1 << 30, 2, add(ProfileTags().Remove(kTagColorMatrix1).Remove(kTagColorMatrix2)),
                                       add(ProfileTags())};
  test::ParsedTiff file(builder.Finish(test::MinimalDNG().Set(kTagExtraCameraProfiles, kTypeLong, offsets)));
  const auto negative = file.MakeNegative();
  ASSERT_EQ(negative->ProfileCount(), 2U);
  EXPECT_EQ(negative->ProfileByIndex(1).Fingerprint(), ReadProfile(ProfileTags())->Fingerprint());
  EXPECT_EQ(negative->TotalBaselineExposure({"Vivid"}), -0.35);
}

}  // namespace
