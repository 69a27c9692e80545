/*
 * Follows a lens profile from its files to the correction for one shot: finding the profile by
 * camera and lens, measuring the sensor, reading the catalogue's index, caching, scoring and
 * blending the measured nodes. CameraNegative() supplies a small picture with the metadata that
 * the search needs, and Node() a measured point with made-up coefficients. The expected sensor
 * densities and blended coefficients are computed in the tests from their formulas. Folders,
 * settings and the profile manager belong to the process, so a test installs or resets what it
 * depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "foundation/host/config.h"
#include "foundation/platform/file_system.h"
#include "foundation/platform/folders.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/interpolation.h"
#include "geometry/lens/lens_profile_db.h"
#include "geometry/lens/lens_profile_file.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/lens/sensor_geometry.h"
#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "settings/lists/data_folders.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace {

// A raw picture 60 pixels wide and 40 high, taken at f/5.6. The focal length is stored in tenths,
// 35 as 350/10, so anything finer is cut off.
std::unique_ptr<zv_negative> CameraNegative(const char* lensName, double focal = 35) {
  auto negative = test::MakeTestNegative({40, 60}, [](int32_t, int32_t) { return std::array{0.5f, 0.5f, 0.5f}; },
                                         {.fSceneReferred = true});
  negative->SetModelName("Vendor One");
  dng_exif& exif = negative->ExifRecord();
  exif.fMake = "Vendor";
  exif.fModel = "Vendor One";
  exif.fLensName = lensName;
  exif.fFocalLength = {uint32_t(focal * 10), 10};
  exif.fFNumber = {56, 10};
  return negative;
}

TEST(LensProfileMatching, FindsTheProfileOfThePictureLensAndNoneForAnother) {
  zv_lens_profile other = test::MakeLensProfile({test::DistortionNode(50, 0.02)});
  zv_lens_profile_info info = other.Info();
  info.fLens.fLensName = "Vendor 50mm F1.8";
  info.fLensPrettyName = "Vendor 50mm";
  other.SetInfo(info);
  test::InstallLensProfile(test::MakeLensProfile({test::DistortionNode(35, -0.1)}), "zoom.lcp");
  // A file that is no profile is passed over.
  std::ofstream(GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kUser, IfMissing::kRaise)->Path().Str() +
                "broken.LCP")
      << "<x:xmpmeta";
  // Keeps the files installed before it, so the search has to choose between two lenses with a
  // broken file beside them.
  test::InstallLensProfile(other, "prime.lcp", /*keepOthers=*/true);

  zv_lens_profile_manager& manager = zv_lens_profile_manager::Get();
  const zv_lens_profile_id id =
      manager.FindBestMatch(zv_lens_profile_match_key(*CameraNegative("Vendor 24-70mm F2.8")));
  EXPECT_EQ(id.fName, "Vendor One - Vendor 24-70mm");
  EXPECT_EQ(id.fFileName, "zoom.lcp");
  const auto profile = manager.GetProfile(id);
  ASSERT_TRUE(profile);
  // The coefficient shows that the profile itself was read, not just its entry in the catalogue.
  EXPECT_EQ(profile->Nodes()[0].fDistortion.fRadialParams[0], -0.1);
  EXPECT_EQ(manager.FindBestMatch(zv_lens_profile_match_key(*CameraNegative("Vendor 50mm F1.8"))).fFileName,
            "prime.lcp");
  // No match is told by an empty name in the returned id, not by an exception.
  EXPECT_TRUE(manager.FindBestMatch(zv_lens_profile_match_key(*CameraNegative("Other 85mm F1.4"))).fName.IsEmpty());

  // Not for pictures of another kind.
  auto jpeg = CameraNegative("Vendor 24-70mm F2.8");
  // The same camera and lens as the first search, so the kind of source alone makes the
  // difference.
  jpeg->SetSource(SourceKind::kJPEG);
  EXPECT_TRUE(manager.FindBestMatch(zv_lens_profile_match_key(*jpeg)).fName.IsEmpty());
}

TEST(LensProfileMatching, MeasuresASensorByItsBodyOrByTheTableOfModelsThatTheCameraDataDoNotKnow) {
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  // One camera: its model name, the model in its Exif data, the density expected and the size of
  // the full picture, height before width.
  struct Case {
    const char* fModel;
    const char* fExifModel;
    double fDensity;             // Pixels per millimetre along the diagonal.
    dng_point fSize = {40, 60};  // Of the full-size picture, which is the negative's own unless a raw format's.
  };
  // About 5906 pixels over 33.53 mm, or 176.1 per millimetre.
  const double full1DMarkIV = std::hypot(4916, 3273) / std::hypot(27.9, 18.6);
  // The bodies are found by the model name or, where that is unknown, by the Exif model. A density
  // of 0 means that neither gives one. For the EOS-1D Mark IV, 2448 x 3672 is a format of its own
  // with 131.6 pixels per millimetre, but with one row less it is no known format and the 176.1 of
  // the largest holds.
  for (const Case& c :
       {Case{"Nikon D700", "NIKON D700", std::hypot(4284, 2844) / std::hypot(36, 24)},
        Case{"Unknown", "NIKON D700", std::hypot(4284, 2844) / std::hypot(36, 24)},
        Case{"Fujifilm FinePix S3Pro", "FinePix S3Pro", std::hypot(4287, 2880) / std::hypot(23, 15.5)},
        Case{"Pentax Q", "", std::hypot(4064, 3000) / std::hypot(6.2, 4.65)}, Case{"Sony ILCE-7M3", "ILCE-7M3", 0},
        Case{"Kodak DCS Pro SLR/c", "", std::hypot(4516, 3012) / std::hypot(36, 24)},
        // A smaller raw format measures its own pictures only; a picture of another size is taken as the largest's.
        Case{"Canon EOS-1D Mark IV", "", std::hypot(3672, 2448) / std::hypot(27.9, 18.6), {2448, 3672}},
        Case{"Canon EOS-1D Mark IV", "", full1DMarkIV, {2447, 3672}},
        Case{"Unknown", "Canon EOS-1D Mark IV", full1DMarkIV}}) {
    auto negative = CameraNegative("Vendor 24-70mm F2.8");
    negative->SetModelName(c.fModel);
    negative->ExifRecord().fModel = c.fExifModel;
    const dng_image& image = *negative->Stage3Image();
    // The test picture stays 60 x 40, so the scale makes it pass for the case's size: 60 / 3672 is
    // the scale that leads from 60 back to 3672.
    negative->SetRawToFullScale(double(image.Width()) / c.fSize.h, double(image.Height()) / c.fSize.v);
    bool preferTable = false;
    const dng_point_real64 density = zv_lens_profile_manager::Get().LookupSensorResolution(*negative, preferTable);
    EXPECT_DOUBLE_EQ(density.h, c.fDensity) << c.fModel << " " << c.fSize.h;
    EXPECT_DOUBLE_EQ(density.v, c.fDensity) << c.fModel << " " << c.fSize.h;
  }
}

TEST(LensProfileMatching, TakesTheSensorFromTheFocalPlaneInItsUnitWhereItIsWithinThreePerCentOfTheTable) {
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  // The tables' values for the two bodies, from which the cases set their distance; the D700 has
  // about 118.8 pixels per millimetre.
  const double d700 = std::hypot(4284, 2844) / std::hypot(36, 24),
               s3Pro = std::hypot(4287, 2880) / std::hypot(23, 15.5);
  struct Case {
    const char* fName;
    const char* fModel;
    const char* fExifModel;
    uint32_t fUnit;
    // The millimetres in one Exif unit, by which a density per millimetre is multiplied to get one
    // per unit: 118.8 becomes about 3019 per inch with 25.4.
    double fUnitsPerMM;
    dng_point_real64 fGiven;  ///< Pixels per millimetre, vertical and horizontal.
    bool fTable;              ///< Whether the table's value holds rather than the given one.
  };
  // The factors 1.029 and 1.031 lie on either side of the limit, and one direction beyond it is
  // enough to turn both to the table. The S3Pro keeps its table's value even at 1 per cent. Where
  // there is no table, 8 by 7 is taken as given.
  const Case cases[] = {
      {"millimetres, near the table", "Nikon D700", "NIKON D700", 4, 1, {d700, d700 * 1.029}, false},
      {"inches", "Nikon D700", "NIKON D700", 2, 25.4, {d700 * 1.02, d700}, false},
      {"centimetres", "Nikon D700", "NIKON D700", 3, 10, {d700, d700 * 0.98}, false},
      {"micrometres", "Nikon D700", "NIKON D700", 5, 0.001, {d700 * 1.02, d700 * 1.02}, false},
      {"wider than the table", "Nikon D700", "NIKON D700", 4, 1, {d700, d700 * 1.031}, true},
      {"narrower than the table", "Nikon D700", "NIKON D700", 4, 1, {d700, d700 / 1.031}, true},
      {"taller than the table", "Nikon D700", "NIKON D700", 4, 1, {d700 * 1.031, d700}, true},
      {"an unknown unit", "Nikon D700", "NIKON D700", 6, 1, {d700 * 1.02, d700 * 1.02}, true},
      {"a body whose table holds", "Fujifilm FinePix S3Pro", "FinePix S3Pro", 4, 1, {s3Pro * 1.01, s3Pro}, true},
      {"no table", "Vendor One", "Vendor One", 2, 25.4, {8, 7}, false},
  };
  // Hundred-thousandths keep enough digits for the smallest case: 121.2 per millimetre is 0.12122
  // per micrometre, stored as 12122. Rounding that is off by at most 4 parts in 100,000, within
  // the tolerance below.
  const auto rational = [](double value) { return dng_urational{uint32_t(std::lround(value * 100000)), 100000}; };
  for (const Case& c : cases) {
    auto negative = CameraNegative("Vendor 24-70mm F2.8");
    negative->SetModelName(c.fModel);
    dng_exif& exif = negative->ExifRecord();
    exif.fModel = c.fExifModel;
    exif.fFocalPlaneYResolution = rational(c.fGiven.v * c.fUnitsPerMM);
    exif.fFocalPlaneXResolution = rational(c.fGiven.h * c.fUnitsPerMM);
    exif.fFocalPlaneResolutionUnit = c.fUnit;
    bool preferTable = false;
    const dng_point_real64 table = zv_lens_profile_manager::Get().LookupSensorResolution(*negative, preferTable);
    const dng_point_real64 density = SensorPixelsPerMM(*negative);
    // The table's value comes from the manager itself, so this test checks the choice between the
    // two and not the table.
    const dng_point_real64 expected = c.fTable ? table : c.fGiven;
    // To the precision of the rationals.
    EXPECT_NEAR(density.v, expected.v, expected.v * 1e-4) << c.fName;
    EXPECT_NEAR(density.h, expected.h, expected.h * 1e-4) << c.fName;
  }
}

TEST(LensProfileIndex, RecordsReadBackAndDamagedOnesStayBounded) {
  zv_lens_profile_info info = test::MakeLensProfile({}).Info();
  info.fSensorFormatFactor = 1.5;
  info.fLens.fAlternateLensNames = {"a", "b"};
  zv_file_system_db_cache_base::Keys keys;
  WriteLensProfileIndexRecord(info, "file.lcp", {}, keys);
  EXPECT_EQ(keys[dng_string("crop_factor")], "1.5");
  zv_lens_profile_index_entry entry = ParseLensProfileIndexRecord(keys);
  ASSERT_TRUE(entry.fValid);
  // The record carries the name for display, so the original takes that name before the two are
  // compared.
  info.fProfileName = info.DisplayName();
  EXPECT_EQ(entry.fInfo, info);

  // Sizes are rounded to whole pixels, and a negative number or text that is no number becomes 0.
  for (const auto& [text, size] : {std::pair{"4000.6", 4001u}, {"-3", 0u}, {"abc", 0u}}) {
    keys[dng_string("image_width")] = text;
    EXPECT_EQ(ParseLensProfileIndexRecord(keys).fInfo.fImageWidth, size) << text;
  }
  keys.erase(dng_string("alt_lens_name1"));
  // The count still says two, so the missing name is read as an empty one and the first keeps its
  // place.
  EXPECT_EQ(ParseLensProfileIndexRecord(keys).fInfo.fLens.fAlternateLensNames, (std::vector<dng_string>{"a", ""}));
  // A count taken from a damaged file must not decide how much is allocated; the list may be no
  // longer than the number of keys in the record.
  keys[dng_string("alt_lens_name_count")] = "4000000000";
  EXPECT_LE(ParseLensProfileIndexRecord(keys).fInfo.fLens.fAlternateLensNames.size(), keys.size());
  // Without a file name the entry could not lead to its profile, so it is not valid.
  keys[dng_string("file_name")] = "";
  EXPECT_FALSE(ParseLensProfileIndexRecord(keys).fValid);
}

// An installed folder's prepared index names its profiles, which are then not opened to be catalogued.
TEST(LensProfileIndex, TakesTheInstalledFoldersPreparedIndex) {
  const test::TemporaryFolder root;
  SetApplicationFolders({.appData = (root / "data").c_str(), .resources = (root / "resources").c_str()});
  InstallEngineConfig({.fUseBundleFolders = true});
  const std::filesystem::path installed = root / "resources/LensProfiles";
  std::filesystem::create_directories(installed);
  dng_xmp xmp(DefaultAllocator());
  const zv_lens_profile profile = test::MakeLensProfile({test::DistortionNode(35, -0.1)});
  WriteLensProfile(xmp, profile);
  const auto text = xmp.Serialize();
  std::ofstream(installed / "zoom.lcp", std::ios::binary)
      .write(reinterpret_cast<const char*>(text->Buffer()), text->LogicalSize());

  // Uses a new catalogue each time, so that nothing is remembered from the call before. Unless it
  // holds exactly one profile, the result is empty and the comparison fails.
  const auto catalogued = [] {
    zv_lens_profile_db db;
    db.Refresh();
    zv_lens_profile_info info;
    return db.Count() == 1 && db.GetProfileInfo(0, info) ? info.fLensPrettyName.Str() : std::string();
  };
  // There is no index yet, so the name comes from the profile file.
  EXPECT_EQ(catalogued(), "Vendor 24-70mm");

  zv_lens_profile_info prepared = profile.Info();
  // Differs from the name in the file, which tells the two sources apart.
  prepared.fLensPrettyName = "Prepared 24-70mm";
  zv_file_system_db_cache_base::Keys keys;
  WriteLensProfileIndexRecord(prepared, "zoom.lcp", {}, keys);
  const auto stream = zv_file((installed / "Index.dat").native()).Open(zv_file::Access::kRewrite);
  // Writes the length without the closing zero and then the bytes with it: "abc" gives 3 and four
  // bytes.
  const auto putText = [&](const std::string& value) {
    stream->Put_uint32(uint32_t(value.size()));
    stream->Put(value.c_str(), value.size() + 1);
  };
  stream->Put_uint32(3);  // The index's version,
  stream->Put_uint32(1);  // and its one entry.
  // The folder is not the one where the profile lies here, so the entry must be matched by its
  // file name.
  putText("C:\\Program Files\\LensProfiles\\zoom.lcp");
  stream->Put_int64(1);
  stream->Put_uint32(uint32_t(keys.size()));
  for (const auto& [key, value] : keys) putText(key.Str()), putText(value.Str());
  // The stream is still open when the catalogue reads the file, so its contents must be written
  // out first.
  stream->Flush();
  EXPECT_EQ(catalogued(), "Prepared 24-70mm");

  // Both settings hold for the whole process and point into a folder that is about to be removed.
  RemoveEngineConfig();
  SetApplicationFolders({});
}

TEST(LensProfileCaches, ForgetTheLeastRecentlyUsed) {
  zv_lens_profile_cache<int, int, std::hash<int>> cache(0, 8);
  EXPECT_EQ(cache.BucketCount(), 4u);
  for (int key = 0; key < 8; ++key) cache.Insert(key * 4, key);  // All in one bucket.
  int value = 0;
  // Finding a key also makes it the latest used, which leaves key 4 as the oldest.
  EXPECT_TRUE(cache.Find(0, value));
  // The ninth entry of a bucket that holds eight, so one has to go.
  cache.Insert(32, 8);
  EXPECT_TRUE(cache.Find(0, value));   // Found last, so kept;
  EXPECT_FALSE(cache.Find(4, value));  // the oldest went.
}

TEST(LensProfileMatching, ScoresWhatTheLensNameAndIdAllow) {
  zv_lens_profile_match_key key;
  key.fExifMake = "Vendor";
  key.fExifModel = key.fCameraModelName = "Vendor One";
  key.fLens.fLensName = "EF24-105mm f/4L IS USM";
  key.fLens.fLensID = "7";
  zv_lens_profile_info info = test::MakeLensProfile({}).Info();
  info.fLens.fLensID = "7";
  // The score -1 means no match: the camera and the lens id agree, but the lens name is another
  // one.
  EXPECT_EQ(ScoreLensProfile(key, info), -1);  // A descriptive name must match.
  key.fLens.fLensName = "18-55mm";
  EXPECT_GT(ScoreLensProfile(key, info), 0);  // Not descriptive: the id and camera are enough.
  // Changes nothing but this flag, and the profile that just matched is refused.
  info.fTessiveProfile = false;
  EXPECT_EQ(ScoreLensProfile(key, info), -1);
}

// A measured point with one distortion and one vignetting coefficient, so a blended value can be
// followed by hand.
zv_lens_profile_node Node(double focal, double aperture, double k1, double vignette) {
  zv_lens_profile_node node = test::DistortionNode(focal, k1);
  node.fApertureValue = aperture;
  node.fVignetting.fParams = dng_vector::Of({vignette, 0, 0});
  return node;
}

// Four nodes form a grid of two focal lengths and two apertures. The shot at 35 mm and aperture
// value 5 lies inside it, so the result blends all four.
TEST(LensProfileInterpolation, BlendsTheBracketingNodesByTheFormulas) {
  const zv_lens_profile profile = test::MakeLensProfile(
      {Node(24, 4, -0.2, -0.5), Node(24, 8, -0.1, -0.3), Node(70, 4, 0.05, -0.2), Node(70, 8, 0.1, -0.1)});
  zv_lens_profile_interpolator_key key;
  key.fProfile = profile.Identity();
  key.fFocalLength = 35;
  key.fApertureValue = 5;  // The vignetting follows the shot; distortion is taken at f/11.
  key.fFocusDistance = 2;
  key.fColorChannels = 3;
  key.ComputeDigest();
  const auto node = MakeNodeForShot(profile, key, false);
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->fInterpolated);
  EXPECT_EQ(node->fFocalLength, 35);

  // Vignetting is weighted linearly by focal length: 35 lies 11/46 = 0.239 of the way from 24 to
  // 70.
  const double t = (35 - 24) / 46.0, g = 35;
  // Aperture values are 2 log2 of the f-number: f/11 is 6.92, or 0.73 of the way from 4 to 8.
  const double a11 = (2 * std::log2(11.0) - 4) / 4;
  // The distortion at each focal length for f/11, about -0.127 at 24 mm and 0.0865 at 70 mm.
  const double k24 = -0.2 + 0.1 * a11, k70 = 0.05 + 0.05 * a11;
  // The weight for distortion goes by the reciprocal of the focal length, under a root. It is 0 at
  // 24 mm, 1 at 70 mm and 0.69 at 35 mm.
  const double w = std::sqrt(1 - (1 / g - 1 / 70.0) / (1 / 24.0 - 1 / 70.0));
  // Coefficients are divided by their focal length squared before blending, and the result is
  // multiplied by 35 squared; blending them as they stand would give another value.
  EXPECT_NEAR(node->fDistortion.fRadialParams[0], (k24 / (24 * 24) + (k70 / (70 * 70) - k24 / (24 * 24)) * w) * g * g,
              1e-12);
  // Aperture value 5 lies a quarter of the way from 4 to 8, which gives -0.45 and -0.175.
  const double v24 = -0.5 + 0.2 * 0.25, v70 = -0.2 + 0.1 * 0.25;
  EXPECT_NEAR(node->fVignetting.fParams[0], (v24 / (24 * 24) + (v70 / (70 * 70) - v24 / (24 * 24)) * t) * g * g, 1e-12);

  // Beyond the nodes, the nearest alone; no correction at all gives no node.
  key.fFocalLength = 200;
  key.fApertureValue = 8;
  // The digest is made from the fields, so it is computed again after they change.
  key.ComputeDigest();
  // Nothing is extended past 70 mm: 0.1 is the coefficient of the node at 70 mm and aperture value
  // 8.
  EXPECT_NEAR(MakeNodeForShot(profile, key, true)->fDistortion.fRadialParams[0], 0.1, 1e-12);
  // With five channels no correction applies, so the result is null and not an empty node.
  key.fColorChannels = 5;
  EXPECT_EQ(MakeNodeForShot(profile, key, true), nullptr);
}

TEST(LensProfileInterpolation, FocusDistanceIsLinearInItsReciprocal) {
  zv_lens_profile_node near = test::DistortionNode(50, -0.1), far = test::DistortionNode(50, -0.3);
  near.fFocusDistance = 1;
  far.fFocusDistance = 3;
  const zv_lens_profile_node* nodes[] = {&near, &far};
  // The reciprocal of 1.5 is 2/3, halfway between 1 and 1/3, so the result is the mean, -0.2.
  // Blending by the distance itself would give -0.15.
  const auto node = InterpolateLensProfileNodes(nodes, 50, 1.5, 0, {.fDistortion = true});
  EXPECT_NEAR(node->fDistortion.fRadialParams[0], -0.2, 1e-12);
  const auto snapped = InterpolateLensProfileNodes(nodes, 50, 1.5, 0, {.fDistortion = true, .fNearestNeighbour = true});
  // At that midpoint the farther node is taken, although 1.5 is closer to 1 than to 3.
  EXPECT_NEAR(snapped->fDistortion.fRadialParams[0], -0.3, 1e-12);
}

}  // namespace
