/*
 * Tests how a lens profile choice stored with a picture is turned into an actual profile and
 * scale. The fixture installs two profiles, one that matches the test shot and one that is found
 * by name or file, and some tests add a stored default for the lens. Stored keys go through Opened
 * to become settings, and from there either back to keys through Written or into a render. The
 * last test compares settings fingerprints instead. The managers used here are shared by the whole
 * process, so the fixture clears the lens defaults before and after each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "foundation/platform/file_system.h"
#include "geometry/lens/lens_profile_defaults.h"
#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "settings/digests/settings_digest.h"
#include "settings/xmp/settings_xmp.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using enum Setting;
using Keys = std::map<std::string, std::string>;

constexpr const char* kLens = "Vendor 24-70mm F2.8";
/// The display name of the profile that suits the pictures best.
constexpr const char* kZoom = "Vendor One - Vendor 24-70mm";

std::unique_ptr<zv_negative> Shot() {
  auto negative = test::MakeTestNegative({40, 60},
                                         [](int32_t row, int32_t col) {
                                           // A checkerboard with cells of 5 pixels: columns 0 to 4
                                           // of the first row are 0.7, columns 5 to 9 are 0.2. Its
                                           // edges move when the picture is warped, whereas an
                                           // even area would hide a distortion correction.
                                           const float value = (row / 5 + col / 5) % 2 == 0 ? 0.7f : 0.2f;
                                           return std::array{value, value, value};
                                         },
                                         {.fSceneReferred = true});
  // The model, make and lens name here equal those in MakeLensProfile and in the match keys of
  // StoreLensDefault. Changing one side alone would break the matching that these tests rely on.
  negative->SetModelName("Vendor One");
  dng_exif& exif = negative->ExifRecord();
  exif.fMake = "Vendor";
  exif.fModel = "Vendor One";
  exif.fLensName = kLens;
  // 35 is also the focal length of the single node in both installed profiles.
  exif.fFocalLength = {35, 1};
  return negative;
}

std::filesystem::path LensProfileFolder() {
  return GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kUser, IfMissing::kCreate)->Path().Str();
}

/// The best match for the shot, and "Stored", which names no lens and is found only by its identity.
class LensProfileResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    // This first install empties the folder, so it has to come before the other one. The two
    // profiles bend in opposite directions, k1 being -0.15 here and 0.1 in the stored one, which
    // keeps their renders apart.
    test::InstallLensProfile(test::MakeLensProfile({test::DistortionNode(35, -0.15, 0, 0.8)}), "zoom.lcp");
    test::InstallLensProfile(StoredProfile(0.1), "stored.lcp", /*keepOthers=*/true);
    if (!zv_lens_profile_default_manager::IsInitialized()) zv_lens_profile_default_manager::Initialize();
    // The manager outlives a single test, so defaults loaded earlier must be dropped for each test
    // to start without any.
    zv_lens_profile_default_manager::Get().Clear();
  }
  void TearDown() override { zv_lens_profile_default_manager::Get().Clear(); }

  // Takes k1 as a parameter so that a test can install the same name and file again with different
  // corrections inside.
  static zv_lens_profile StoredProfile(double k1) {
    zv_lens_profile stored = test::MakeLensProfile({test::DistortionNode(35, k1, 0, 0.8)});
    zv_lens_profile_info info = stored.Info();
    info.fProfileName = "Stored";
    // Removes the lens name and ID that MakeLensProfile filled in, which keeps this profile from
    // competing for the shot's lens.
    info.fLens = {};
    stored.SetInfo(info);
    return stored;
  }

  /// The user's choice of a profile, "Stored" unless another is named, for the shot's camera and lens.
  static void StoreLensDefault(int32_t distortionScale, const char* name = "Stored", const char* file = "stored.lcp") {
    // Goes through a real XMP file and LoadFrom, so the default is read the way a saved one is.
    // The file name is fixed, so a later call replaces the earlier default.
    dng_xmp xmp(DefaultAllocator());
    const Keys keys = {{"LensProfileMatchKeyCameraModelName", "Vendor One"},
                       {"LensProfileMatchKeyExifMake", "Vendor"},
                       {"LensProfileMatchKeyExifModel", "Vendor One"},
                       {"LensProfileMatchKeyLensName", kLens},
                       {"LensProfileName", name},
                       {"LensProfileFilename", file},
                       {"LensProfileDistortionScale", std::to_string(distortionScale)}};
    for (const auto& [key, value] : keys) xmp.Set(kNamespaceZVS, key, value);
    const auto folder = GetEngineDataFolder(EngineData::kLensProfileDefaults, DataOwner::kUser, IfMissing::kCreate);
    const auto text = xmp.Serialize();
    test::WriteFile(folder->Path().Str() + "LensDefault_zoom.xmp",
                    std::string_view(reinterpret_cast<const char*>(text->Buffer()), text->LogicalSize()));
    ASSERT_TRUE(zv_lens_profile_default_manager::Get().LoadFrom(*folder));
  }
};

/// The settings that opening the shot with these stored keys gives.
zv_params Opened(const zv_negative& negative, const Keys& stored) {
  dng_xmp xmp(DefaultAllocator());
  for (const auto& [key, value] : stored) xmp.Set(kNamespaceZVS, key, value);
  return negative.ReadSettingsFromXMP(&xmp);
}

/// What the settings write of the lens profile.
Keys Written(const zv_params& params) {
  dng_xmp xmp(DefaultAllocator());
  WriteSettingsToXMP(xmp, params, 0);
  Keys keys;
  for (const char* key : {"LensProfileSetup", "LensProfileName", "LensProfileFilename", "LensProfileDigest",
                          "LensProfileDistortionScale"}) {
    // Keys that weren't written stay out of the map. Comparing whole maps therefore also catches a
    // key, among these five, that should not have been written.
    if (const auto value = xmp.GetString(kNamespaceZVS, key)) keys[key] = value->Str();
  }
  return keys;
}

/// The digest that the database gives a profile file: of its bytes without carriage returns.
std::string FileDigest(const std::string& name) {
  // Works from the bytes on disk, giving the tests an expected value that doesn't come from the
  // profile database itself.
  dng_md5_printer printer;
  for (const uint8_t byte : test::ReadFile(LensProfileFolder() / name)) {
    if (byte != '\r') printer.Process(&byte, 1);
  }
  return printer.Result().ToUtf8HexString();
}

TEST_F(LensProfileResolution, TakesTheChoiceThatTheModeMakesAndKeepsOneThatAFreshChoiceWouldNotRepeat) {
  // 60 differs from the 100 that a profile gets by itself and from the 80 in the cases below, so
  // the written scale tells where it came from.
  StoreLensDefault(60);
  const auto negative = Shot();
  const std::string zoomDigest = FileDigest("zoom.lcp"), storedDigest = FileDigest("stored.lcp");
  struct Case {
    const char* fName;
    Keys fStored;
    Keys fWritten;
  };
  // Each case pairs stored keys with the keys expected after opening. Auto at scale 80 turns into
  // Custom, since a fresh automatic choice would give 100 and lose the 80. If the stored automatic
  // profile is gone, its scale goes with it and the best match comes in at 100. The same idea
  // applies to LensDefaults: naming another profile than the default makes it Custom. A custom
  // choice is found by its file name even when its name is outdated, and the current name is
  // written. A custom choice that is gone keeps its keys and gains no digest.
  const Case cases[] = {
      {"automatic at its own scales",
       {{"LensProfileSetup", "Auto"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest}},
       {{"LensProfileSetup", "Auto"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest},
        {"LensProfileDistortionScale", "100"}}},
      {"automatic at other scales",
       {{"LensProfileSetup", "Auto"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest},
        {"LensProfileDistortionScale", "80"}},
       {{"LensProfileSetup", "Custom"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest},
        {"LensProfileDistortionScale", "80"}}},
      {"automatic with a profile that is gone",
       {{"LensProfileSetup", "Auto"}, {"LensProfileName", "Gone"}, {"LensProfileDistortionScale", "80"}},
       {{"LensProfileSetup", "Auto"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest},
        {"LensProfileDistortionScale", "100"}}},
      {"the lens's default",
       {{"LensProfileSetup", "LensDefaults"}},
       {{"LensProfileSetup", "LensDefaults"},
        {"LensProfileName", "Stored"},
        {"LensProfileFilename", "stored.lcp"},
        {"LensProfileDigest", storedDigest},
        {"LensProfileDistortionScale", "60"}}},
      {"another profile than the lens's default",
       {{"LensProfileSetup", "LensDefaults"}, {"LensProfileName", kZoom}, {"LensProfileFilename", "zoom.lcp"}},
       {{"LensProfileSetup", "Custom"},
        {"LensProfileName", kZoom},
        {"LensProfileFilename", "zoom.lcp"},
        {"LensProfileDigest", zoomDigest},
        {"LensProfileDistortionScale", "100"}}},
      {"chosen by hand under a name that has changed",
       {{"LensProfileSetup", "Custom"}, {"LensProfileName", "Old name"}, {"LensProfileFilename", "stored.lcp"}},
       {{"LensProfileSetup", "Custom"},
        {"LensProfileName", "Stored"},
        {"LensProfileFilename", "stored.lcp"},
        {"LensProfileDigest", storedDigest},
        {"LensProfileDistortionScale", "100"}}},
      {"chosen by hand and gone",
       {{"LensProfileSetup", "Custom"}, {"LensProfileName", "Gone"}, {"LensProfileDistortionScale", "80"}},
       {{"LensProfileSetup", "Custom"}, {"LensProfileName", "Gone"}, {"LensProfileDistortionScale", "80"}}},
  };
  const auto reopened = [&](Keys stored) {
    // The keys are taken by value, so this addition doesn't reach the table. The flag is needed
    // because the setup is resolved only when the correction is on.
    stored["LensProfileEnable"] = "1";
    return Written(Opened(*negative, stored));
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reopened(c.fStored), c.fWritten) << c.fName;
    // What was saved opens as the same choice: the digest that the database adds changes nothing.
    EXPECT_EQ(reopened(c.fWritten), c.fWritten) << c.fName << ", saved and opened again";
  }

  // Without the correction the setup is not looked at.
  const Keys written = Written(Opened(*negative, cases[1].fStored));
  // cases[1] is the automatic choice at scale 80, so this check depends on the order of the table.
  // With the correction on, the same keys came out as Custom.
  EXPECT_EQ(written.at("LensProfileSetup"), "Auto");
  EXPECT_EQ(written.at("LensProfileDistortionScale"), "80");
}

TEST_F(LensProfileResolution, TakesNoProfileForALensWhoseDefaultIsGone) {
  // The match keys still fit the shot, but neither installed profile has this name or file.
  StoreLensDefault(60, "Gone", "gone.lcp");
  const auto negative = Shot();
  // The user's choice for the lens stands, though it corrects nothing: the best match is not taken in its place.
  const zv_params opened = Opened(*negative, {{"LensProfileEnable", "1"}, {"LensProfileSetup", "LensDefaults"}});
  // The mode is the single key left: no name, file, digest or scale is written when nothing was
  // resolved.
  EXPECT_EQ(Written(opened), (Keys{{"LensProfileSetup", "LensDefaults"}}));
  zv_params uncorrected = opened;
  // The copy differs from the opened settings in this flag alone, so any difference between the
  // renders would come from a lens correction. zoom.lcp fits the shot and would cause one if it
  // were picked.
  uncorrected[kLensProfileEnable] = 0;
  const test::Pixels plain = test::Render(*negative, uncorrected);
  EXPECT_EQ(MaxDifference(test::Render(*negative, opened), plain), 0);
  // So does a setup that a style turned on, which was not resolved for the picture.
  zv_params unresolved = test::SettingsFor(*negative);
  // Rendered before the flag is set, because the next step changes the same settings object.
  const test::Pixels unturned = test::Render(*negative, unresolved);
  unresolved[kLensProfileEnable] = 1;
  EXPECT_EQ(MaxDifference(test::Render(*negative, unresolved), unturned), 0);
}

TEST_F(LensProfileResolution, RendersAStoredChoiceAtItsScales) {
  StoreLensDefault(60);
  const auto negative = Shot();
  const auto custom = [&](const char* name, const char* file, int32_t scale) {
    zv_params params = test::SettingsFor(*negative, {{kLensProfileEnable, 1}});
    // Sets the choice directly in the settings, without stored keys, which gives a reference for
    // what opening should lead to. The empty third value leaves the profile to be found by name
    // and file.
    params.fAdjust.fLensProfile.SetCustom({{name, file, {}}, scale});
    return test::Render(*negative, params);
  };
  const auto opened = [&](const Keys& stored) {
    zv_params params = Opened(*negative, stored);
    // Settings read from XMP are given a fixed output space and depth here, because the
    // comparisons with custom() below are exact and would fail on any difference in output format.
    params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
    params.fOutputDepth = 16;
    return test::Render(*negative, params);
  };
  const test::Pixels automatic = opened({{"LensProfileEnable", "1"},
                                         {"LensProfileSetup", "Auto"},
                                         {"LensProfileName", kZoom},
                                         {"LensProfileFilename", "zoom.lcp"},
                                         {"LensProfileDistortionScale", "80"}});
  const test::Pixels lensDefault = opened({{"LensProfileEnable", "1"}, {"LensProfileSetup", "LensDefaults"}});
  EXPECT_EQ(automatic, custom(kZoom, "zoom.lcp", 80));
  // Shows that the scale really reaches the render. Without this, the equality above would also
  // hold if both sides ignored the scale.
  EXPECT_GT(MaxDifference(automatic, custom(kZoom, "zoom.lcp", 100)), 0.1);
  // The 60 appears nowhere in the opened keys; it can only come from the stored lens default.
  EXPECT_EQ(lensDefault, custom("Stored", "stored.lcp", 60));
  EXPECT_GT(MaxDifference(lensDefault, custom("Stored", "stored.lcp", 100)), 0.1);

  // A profile chosen by hand that is gone, and a setup that chose none, correct nothing: no other takes their place.
  const test::Pixels plain = test::Render(*negative, test::SettingsFor(*negative));
  EXPECT_EQ(custom("Gone", "gone.lcp", 100), plain);
  zv_params unset = test::SettingsFor(*negative, {{kLensProfileEnable, 1}});
  // Leaves the correction switched on with no choice behind it, unlike the case above, which names
  // a profile that can't be found.
  unset.fAdjust.fLensProfile.Reset();
  EXPECT_EQ(test::Render(*negative, unset), plain);
}

TEST_F(LensProfileResolution, DigestsTheProfileAsTheDatabaseKnowsIt) {
  const auto negative = Shot();
  const auto digest = [&](const char* name, const char* file) {
    zv_params params = test::SettingsFor(*negative, {{kLensProfileEnable, 1}});
    // The scale is the same in every call, so fingerprints can differ only through the profile.
    params.fAdjust.fLensProfile.SetCustom({{name, file, {}}, 80});
    return ComputeSettingsFingerprint(zv_params_snapshot(params), {});
  };
  // Both names lead to the same profile through the file name, so an outdated name must not change
  // the fingerprint.
  EXPECT_EQ(digest("Old name", "stored.lcp"), digest("Stored", "stored.lcp"));
  EXPECT_NE(digest("Old name", "stored.lcp"), digest(kZoom, "zoom.lcp"));
  // With no profile found under either name, the requested name itself has to tell the two
  // settings apart.
  EXPECT_NE(digest("Gone", "gone.lcp"), digest("Other", "gone.lcp"));

  // The same name and file with other corrections in them are another profile.
  const auto before = digest("Stored", "stored.lcp");
  // Overwrites stored.lcp with k1 at 0.2 instead of 0.1 and has the manager read the folder again.
  // The earlier fingerprint must be taken before this, as the old contents are gone afterwards.
  test::InstallLensProfile(StoredProfile(0.2), "stored.lcp", /*keepOthers=*/true);
  EXPECT_NE(digest("Stored", "stored.lcp"), before);
}

}  // namespace
