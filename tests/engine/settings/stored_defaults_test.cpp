// What the user keeps in the data folders besides styles: defaults, preferences, curves and camera profiles.

#include <bzlib.h>

#include "metadata/records/exif.h"
#include "settings/defaults/default_manager.h"
#include "settings/lists/curve_list.h"
#include "settings/lists/external_profiles.h"
#include "settings/lists/sensor_formats.h"
#include "style_folders.h"
#include "support/tiff_builder.h"

namespace {

using enum Setting;
using test::SettingsPacket;
using test::WriteFile;

class DataFolders : public test::StyleFolders {};

// The test takes one manager through a first start, an edit of the file and a damaged file,
// without building it anew, so each reload must replace everything the step before had set.
TEST_F(DataFolders, PreferencesAreWrittenOnceAndFollowTheFile) {
  zv_default_manager manager;
  // With no file in the data folder the manager yields the plain defaults. By the time this call
  // returns they are also on disk, where the next step reads them back.
  EXPECT_EQ(manager.GetPreferences(), zv_default_preferences());
  const test::Bytes written = test::ReadFile(Own("Defaults/Preferences.xmp"));
  EXPECT_EQ(
      test::ParseXMP(std::string(written.begin(), written.end())).GetString(kNamespaceZVS, "NegativeCacheMaximumSize"),
      "5.0");

  // Puts the file's time one second past its former one, so that the change shows even when the
  // rewrite falls within one tick of the file clock.
  const auto rewrite = [&](std::string_view content) {
    const auto path = Own("Defaults/Preferences.xmp");
    const auto time = std::filesystem::last_write_time(path);
    WriteFile(path, content);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(1));
    return manager.ReloadPreferences();
  };
  // Values are matched whatever their case, as 'openifsupported' shows. The cache size of 2 and
  // the TIFF value 'Always' leave the defaults in place without spoiling the rest of the file.
  EXPECT_EQ(rewrite(SettingsPacket("zvs:NegativeCacheMaximumSize='2' zvs:JPEGHandling='openifsupported' "
                                   "zvs:TIFFHandling='Always' zvs:DNGIgnoreSidecars='True'")),
            (zv_default_preferences{.fIgnoreDNGSidecars = true, .fJPEGHandling = FileHandling::kOpenIfSupported}));
  // A file that can't be read gives the defaults again and not the values of the last good load.
  EXPECT_EQ(rewrite("<damaged"), zv_default_preferences());
}

TEST_F(DataFolders, ACamerasDefaultsAreFoundByItsKey) {
  const auto negative = test::RawNegativeWith({"Corvane Standard"});
  negative->ExifRecord().fCameraSerialNumber = "77";
  zv_default_manager manager;
  // Every call starts from fresh settings but asks the same manager, so the steps below also need
  // the manager to notice a file that appears or changes between two calls.
  const auto defaults = [&] {
    zv_params params;
    manager.ApplyDefaults(params, *negative, true);
    return params;
  };
  // Defaults are found only through this mapping from key to file name, so a different result here
  // would orphan the files that users already have.
  EXPECT_EQ(zv_default_manager::FileNameForKey("abc"), "Default_46976FE5143330C2.xmp");
  EXPECT_EQ(defaults()[kDehaze], 0);

  const auto file = Own("Defaults/" + zv_default_manager::FileNameForKey("Maker One").Str());
  // Dehaze and the look come through from this file, but AutoTone and Exposure2012 do not:
  // exposure stays at 0 although the file says 1.5.
  WriteFile(file, SettingsPacket("zvs:ProcessVersion='10.0' zvs:Dehaze='12' zvs:AutoTone='True' zvs:Exposure2012='1.5'",
                                 "<zvs:Look zvs:Name='Mine' zvs:Amount='1'/>"));
  zv_params params = defaults();
  EXPECT_EQ(std::tuple(params[kDehaze], params[kExposure2012]), std::tuple(12, 0));
  EXPECT_TRUE(params.fLook.IsApplied() && !params.fAdjust.IsOn(Switch::kAutoTone));

  // A damaged file counts as no defaults at all, so Dehaze falls back from 12 to 0.
  WriteFile(file, "<damaged");
  EXPECT_EQ(defaults()[kDehaze], 0);

  // The key now gains the serial number, so the file stored for plain "Maker One" no longer
  // applies, and auto tone comes from the preferences alone. The ISO option adds nothing to the
  // key of this negative.
  ASSERT_TRUE(manager.WritePreferences(
      {.fDefaultAutoTone = true, .fDefaultsSpecificToSerial = true, .fDefaultsSpecificToISO = true}));
  EXPECT_EQ(manager.MakeKey(*negative), "Maker One Serial 77");
  EXPECT_TRUE(defaults().fAdjust.IsOn(Switch::kAutoTone));
}

TEST_F(DataFolders, CurveFilesNameTheirCurves) {
  // The master curve goes under the given key and straight colour curves under the same key with
  // the colour's name added, so one helper serves both the older and the newer key.
  const auto write = [&](const std::string& name, const std::string& key, const std::vector<std::string>& master) {
    std::string channels = test::Seq(key, master);
    for (const char* color : {"Red", "Green", "Blue"}) channels += test::Seq(key + color, {"0, 0", "255, 255"});
    WriteFile(Own("Curves/" + name + ".xmp"), SettingsPacket("", channels));
  };
  // Four files make one entry. The second holds the same curve under the newer key, the third is a
  // straight line, and the damaged one is skipped.
  write("Faded", "ToneCurve", {"0, 30", "255, 255"});
  write("Faded again", "ToneCurvePV2012", {"0, 30", "255, 255"});
  write("Straight", "ToneCurvePV2012", {"0, 0", "255, 255"});
  WriteFile(Own("Curves/Damaged.xmp"), "<");

  ASSERT_EQ(GetParsedCurveList().size(), 1u);
  zv_tone_curve curve;
  // The curve from the file sits at index 3, after those that need no file, which puts Custom at 3
  // + 1 = 4 below.
  curve.SetPresetCurve(3);
  EXPECT_EQ(curve.fChannels[0], (zv_tone_curve_channel{{0, 30}, {255, 255}}));
  EXPECT_EQ(curve.PresetName(), "Faded");
  // A preset is recognised by comparing the channels. The master curve still matches here, but the
  // changed second channel is enough to make the curve Custom.
  curve.fChannels[1] = curve.fChannels[0];
  EXPECT_EQ(curve.PresetName(), "Custom");
  EXPECT_EQ(curve.PresetIndex(true), 4u);
}

// Only the profile name and the camera model vary; the model decides which negatives the profile
// is offered to.
test::Bytes ProfileFile(const char* name, const char* model) {
  return test::TiffBuilder(false, kMagicCameraProfile)
      .Finish(test::MinimalDNG().SetText(kTagProfileName, name).SetText(kTagUniqueCameraModel, model));
}

TEST_F(DataFolders, ProfilesComeFromFilesAndCompressedStreams) {
  // Two of these five files should reach the negative. Models match whatever their case and so
  // does the extension, but "Maker Two" is another camera and damaged.dcp is no profile. A
  // subfolder is searched among the user's own files, while the installed "camera" folder is
  // passed over.
  WriteFile(Own("CameraProfiles/Camera/own.dcp"), ProfileFile("Own", "MAKER one"));
  WriteFile(Own("CameraProfiles/other.dcp"), ProfileFile("Other", "Maker Two"));
  WriteFile(Own("CameraProfiles/damaged.dcp"), "IIRC");
  WriteFile(Installed("CameraProfiles/installed.DCP"), ProfileFile("Installed", "Maker One"));
  WriteFile(Installed("CameraProfiles/camera/skipped.dcp"), ProfileFile("Skipped", "Maker One"));

  test::Bytes plain = ProfileFile("Built in", "Maker One");
  // Static arrays start out as zeros, so the damaged one holds no bzip2 stream and its row must be
  // skipped without stopping the row after it.
  static std::array<uint8_t, 2000> compressed, damaged;
  unsigned size = compressed.size();
  // The size goes in as the room available and comes out as the length written.
  ASSERT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(compressed.data()), &size,
                                     reinterpret_cast<char*>(plain.data()), plain.size(), 9, 0, 0),
            BZ_OK);
  // Each row covers its whole array, so the compressed profile is followed by unused bytes and
  // reading has to end where the stream does.
  const zv_compressed_profile rows[] = {{"maker one", damaged}, {"Maker One", compressed}};

  // Starts at index 1 because index 0 is the profile the negative came with. The result also shows
  // the order: the user's files, then installed ones, then compressed rows.
  const auto namesFor = [&](std::unique_ptr<zv_negative> negative) {
    negative->SetModelName("Maker One");
    AddExternalProfilesToNegative(*negative, rows);
    std::string names;
    for (uint32_t i = 1; i < negative->ProfileCount(); ++i) names += negative->ProfileByIndex(i).Name().Str() + ";";
    return names;
  };
  // The first look makes the list, whose every profile is news; a second finds nothing changed.
  EXPECT_TRUE(RefreshExternalProfiles(false));
  EXPECT_FALSE(RefreshExternalProfiles(false));
  EXPECT_EQ(namesFor(test::RawNegativeWith({"First"})), "Own;Installed;Built in;");
  // A negative that is not scene-referred gets no external profiles, even though its model
  // matches.
  EXPECT_EQ(namesFor(test::FlatNegative()), "");

  // Removing a file counts as a change too, and the next negative must no longer be offered its
  // profile.
  std::filesystem::remove(Own("CameraProfiles/Camera/own.dcp"));
  EXPECT_TRUE(RefreshExternalProfiles(false));
  EXPECT_EQ(namesFor(test::RawNegativeWith({"First"})), "Installed;Built in;");
}

TEST(SensorFormats, KnownCropFactors) {
  ASSERT_EQ(SensorFormatTable().size(), 48u);
  // Checks the first, the last and one row between them, to within the four decimals given.
  for (const auto& [index, factor] : {std::pair(0, 14.4222), {21, 1.0}, {47, 0.6438}}) {
    EXPECT_NEAR(SensorFormatTable()[index].CropFactor(), factor, 1e-4);
  }
}

}  // namespace
