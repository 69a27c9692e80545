/*
 * Checks the stored choices of a lens profile, which are read from small XMP files in a folder,
 * and how picking a profile for a picture uses them. WriteDefault() writes such a file and
 * KeyFor() builds the key that should find it; the camera names in the two must agree. The default
 * store and the profile manager are shared by the process, so each test clears the store when it
 * is done.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/platform/file_system.h"
#include "geometry/lens/lens_profile_defaults.h"
#include "geometry/lens/profile_warp.h"
#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace {

// Writes one stored choice: the camera and lens that it is for, and the name, file and distortion
// scale of the chosen profile. An empty model makes the key invalid while the file still reads.
void WriteDefault(const test::TemporaryFolder& folder, const std::string& name, const char* lens, const char* profile,
                  int32_t distortionScale, const char* model = "Vendor One") {
  dng_xmp xmp(DefaultAllocator());
  const auto set = [&](const char* key, std::string_view value) { xmp.Set(kNamespaceZVS, key, value); };
  set("LensProfileMatchKeyCameraModelName", model);
  set("LensProfileMatchKeyExifMake", "Vendor");
  set("LensProfileMatchKeyExifModel", "Vendor One");
  set("LensProfileMatchKeyLensName", lens);
  set("LensProfileName", profile);
  set("LensProfileFilename", "stored.lcp");
  set("LensProfileDistortionScale", std::to_string(distortionScale));
  const auto text = xmp.Serialize();
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before it is loaded.
  std::ofstream((folder / name).string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(text->Buffer()), text->LogicalSize());
}

zv_lens_profile_match_key KeyFor(const char* lens, bool raw = true) {
  zv_lens_profile_match_key key;
  key.fCameraModelName = key.fExifModel = "Vendor One";
  key.fExifMake = "Vendor";
  key.fLens.fLensName = lens;
  key.fIsRaw = raw;
  // Comes last, since the digest is made from the fields set above.
  key.ComputeDigest();
  return key;
}

TEST(LensProfileDefaults, FindTheFirstStoredChoiceForTheLens) {
  const test::TemporaryFolder folder;
  // The first three names count whatever their case. The fourth has the wrong extension and the
  // fifth the wrong beginning, so neither may give a choice for the lens Other.
  WriteDefault(folder, "LensDefault_a.xmp", "Zoom", "First", 250);
  WriteDefault(folder, "lensdefault_b.XMP", "Zoom", "Second", 80);
  WriteDefault(folder, "lensdefault_c.XMP", "Prime", "Third", 80);
  WriteDefault(folder, "LensDefault_d.xml", "Other", "Fourth", 80);
  WriteDefault(folder, "MyLensDefault_e.xmp", "Other", "Fifth", 80);
  // A key that reads but is not valid spoils only its own file.
  WriteDefault(folder, "LensDefault_f.xmp", "Other", "Sixth", 80, /*model=*/"");
  std::ofstream((folder / "LensDefault_g.xmp").string()) << "<not xmp";

  if (!zv_lens_profile_default_manager::IsInitialized()) zv_lens_profile_default_manager::Initialize();
  zv_lens_profile_default_manager& store = zv_lens_profile_default_manager::Get();
  // False because some files could not be used, yet the good ones are kept, as the searches below
  // show.
  EXPECT_FALSE(store.LoadFrom(zv_directory(folder.Path().string())));

  zv_lens_profile_default entry;
  // Two files name this lens, and the first one holds.
  ASSERT_TRUE(store.Find(KeyFor("Zoom"), entry));
  EXPECT_EQ(entry.fSelection.fID.fName, "First");
  EXPECT_EQ(entry.fSelection.fDistortionScale, 100);  // 250 is no scale.
  ASSERT_TRUE(store.Find(KeyFor("Prime"), entry));
  EXPECT_EQ(entry.fSelection.fID.fName, "Third");
  EXPECT_EQ(entry.fSelection.fDistortionScale, 80);
  // All the files for this lens are ones that must be left out.
  EXPECT_FALSE(store.Find(KeyFor("Other"), entry));
  // The lens has stored choices, but a picture that is not raw must not get them.
  EXPECT_FALSE(store.Find(KeyFor("Zoom", /*raw=*/false), entry));
  // The store outlives this test, and its entries would be found by the next one.
  store.Clear();
}

TEST(LensProfileDefaults, AreChosenOverTheBestMatchForTheLensDefaultsMode) {
  zv_lens_profile zoom = test::MakeLensProfile({test::DistortionNode(35, -0.1)});
  zv_lens_profile other = test::MakeLensProfile({test::DistortionNode(35, 0.05)});
  zv_lens_profile_info info = other.Info();
  info.fProfileName = "Stored";
  info.fLens.fLensName.Clear();  // Found only through the stored choice.
  other.SetInfo(info);
  test::InstallLensProfile(zoom, "zoom.lcp");
  test::InstallLensProfile(other, "stored.lcp", /*keepOthers=*/true);

  const test::TemporaryFolder folder;
  // Profile name and file name must be those of the second profile installed above, since the
  // choice points to it by them.
  WriteDefault(folder, "LensDefault_zoom.xmp", "Vendor 24-70mm F2.8", "Stored", 100);
  if (!zv_lens_profile_default_manager::IsInitialized()) zv_lens_profile_default_manager::Initialize();
  zv_lens_profile_default_manager::Get().LoadFrom(zv_directory(folder.Path().string()));

  auto negative = test::MakeTestNegative({20, 30}, [](int32_t, int32_t) { return std::array{0.5f, 0.5f, 0.5f}; },
                                         {.fSceneReferred = true});
  // These four values have to equal the ones in the stored choice, or it is not found for this
  // picture.
  negative->SetModelName("Vendor One");
  negative->ExifRecord().fMake = "Vendor";
  negative->ExifRecord().fModel = "Vendor One";
  negative->ExifRecord().fLensName = "Vendor 24-70mm F2.8";

  zv_lens_profile_setup setup;
  // The same picture is asked for twice. This mode takes the stored choice, although that profile
  // names no lens; the automatic mode must ignore the choice and find the profile by the lens
  // name.
  setup.fMode = LensProfileMode::kLensDefaults;
  const auto stored = FindLensProfileForSetup(setup, *negative);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Name(), "Stored");
  setup.fMode = LensProfileMode::kAuto;
  const auto automatic = FindLensProfileForSetup(setup, *negative);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->Name(), "Vendor One - Vendor 24-70mm");
  zv_lens_profile_default_manager::Get().Clear();
}

}  // namespace
