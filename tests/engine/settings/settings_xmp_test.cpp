/*
 * Checks that settings written to XMP come back unchanged, and that foreign, older or damaged
 * packets are read by fixed rules. FullEdit builds settings that fill many kinds of record, Stored
 * turns them into a packet, and Loaded reads a packet back on top of given starting settings.
 * Tests of the reader pass hand-written attributes and lists through Adjust, WithMask or Loaded
 * and look at what was kept, limited or dropped. The last tests cover reading XMP from a file and
 * the mending of focus distance, lens name and rating.
 */
#include "settings/xmp/settings_xmp.h"

#include <clocale>
#include <filesystem>

#include "examples.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/function_1d.h"
#include "metadata/records/exif.h"
#include "settings/digests/settings_digest.h"
#include "settings/xmp/engine_xmp.h"
#include "settings/xmp/geometry_xmp.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"
#include "style_folders.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

using enum Setting;
using test::Fields;
using test::Seq;

// The inherited fRoot is the folder in which the locale and ExifTool tests put their files.
class SettingsXMP : public test::StyleFolders {};

// Fills the paint, gradient and circular gradient lists, with polygon, clip and range masks among
// them. Thirds and sevenths have no finite decimal form, so the round trip also shows that
// rounding in the text does not change the digest.
void AddMasks(zv_local_corrections& local) {
  zv_mask_paint stroke = test::Stroke({{0.1, 1 / 3.0}, {0.2, 0.4}, {0.3, 0.5}});
  // The middle dab differs from its neighbours in each field after the position, so a writer that
  // stores only changes has to switch the values on and back again.
  stroke.fDabs[1] = {{0.2, 0.4}, 0.01f, -0.3f, 0.7f, true};
  zv_mask_polygon triangle;
  triangle.fPoints = {{0, 0}, {1, 0.5}, {1 / 7.0, 1}};
  zv_mask_clip clip;
  clip.fMask = triangle;
  clip.fClip = test::Gradient();
  clip.fMaskValue = 0;

  zv_local_correction painted(stroke, LocalValue::kExposure2012, 0.123456789f);
  painted.SetValue(LocalValue::kToningHue, 210);
  painted.fMasks.push_back(clip);
  zv_range_mask_model area{zv_range_mask_model::Kind::kArea, 0.5f, 0.25f};
  // The initializer declares one step for the whole loop, so the components start with 1/7, 2/7,
  // 3/7 and so on, and a swapped pair would show.
  for (float step = 0; auto& component : area.fComponents) component = {++step / 7, 0.5f, 0.4f, 0.1f};
  painted.fRangeMask.fType = RangeMaskType::kColor;
  painted.fRangeMask.fModels = {area, zv_range_mask_model::Point(0.1f, 0.2f, 0.3f, 0.4f, 0.5f)};

  zv_mask_circular_gradient radial;
  radial.SetRect({-0.1, 0.2, 2 / 3.0, 1.2, 12.5});
  radial.fFlipped = true;
  local.SetList(CorrectionKind::kPaint, {true, {painted}});
  // The second gradient correction is a default one without a mask, to see that an empty entry
  // keeps its place in the list.
  local.SetList(CorrectionKind::kGradient, {true, {{test::Gradient(), LocalValue::kTint, -0.5f}, {}}});
  local.SetList(CorrectionKind::kCircularGradient, {true, {{radial, LocalValue::kBlur, 0.75f}}});
}

// Fills the records that are not plain numbered settings. The same spot is added twice, first
// without masks and then with a stroke, so that both forms of a spot are stored.
void AddPictureRecords(zv_adjust_params& adjust) {
  zv_retouch_area spot({0.25, 0.5}, 0.02, SpotType::kHeal, HealMethod::kGaussian);
  spot.fSourceState = SpotSourceState::kAutoComputed;
  spot.fSource = {0.3, 0.6};
  spot.fOpacity = 0.5;
  // The spot is normalized before it is added, since the edit is later compared exactly with what
  // the reader returns.
  spot.Normalize();
  adjust.fRetouch.AddArea(spot);
  spot.fMasks = {test::Stroke({{0.5, 0.5}})};
  adjust.fRetouch.AddArea(spot);
  adjust.fRedEye.AddSpot({.geometry = {0.4, 0.3, 0.01, 0.02, 0.1}, .pupilSize = 0.5}, false);
  adjust.fFrames.AddFrameParam({});
  adjust.fFrames.SetBorderIndex(7);
  adjust.fBlendLooks.Append({.fImage = "Paper.png", .fAlpha = 0.5f});
  adjust.fFullBlur.SetRadiusFraction(0.25);
  adjust.fLensProfile.SetCustom({{"Lens", "lens.lcp", FingerprintOf({})}, 80, 90, 110});
  adjust.fTruline.fTransforms[kTrulineAuto] = dng_matrix_3by3(1, 0.01, 0, -0.02, 1, 0.5, 0.001, 0, 1);
  adjust.fTrulineSegments = {{{0.1, 0.2}, {0.3, 0.4}}};
  adjust.fRangeMaskMapInfo = {{0, 0, 0}, {1, 0.5f, 1}, {0, 0.25f, 0}, {1, 1, 1}};
  AddMasks(adjust.fLocalCorrections);
}

// Builds the reference edit used throughout these tests. It must give equal settings on each call,
// because some tests call it again to get the expected value.
zv_params FullEdit() {
  zv_params params;
  zv_adjust_params& adjust = params.fAdjust;
  for (const Setting id : kAllSettings) {
    // One below the maximum is a legal value that is unlikely to be a default, so a key that was
    // never written shows up as a difference. Exposure, for example, becomes 999, which is written
    // as +9.99. The defringe settings stay at their defaults.
    if (adjust.IsSettingActive(id) && !kDefringeSettings.Contains(id)) adjust[id] = SettingMaximum(id) - 1;
  }
  // This and the following lines come after the loop so that it cannot overwrite them.
  adjust.SetCustomWhiteBalance(WhiteBalanceXYFromTempTint({4300, -12}, WhiteBalanceScale::kAbsolute));
  adjust.SetSwitch(Switch::kEnableSplitToning, false);
  adjust.fToneCurve2012.fChannels[zv_tone_curve::kBlue] = {{0, 20}, {128, 140}, {255, 240}};
  adjust.fCameraProfile = {"Camera Vivid", FingerprintOf({})};
  adjust.fMissingCameraProfile = {"Gone", {}};
  AddPictureRecords(adjust);
  params.fCrop = {0.1, 0.2, 0.8, 0.9, -3.5, 3, 2};

  params.fLook = test::Look(0.5);
  params.fLook.fMetadata.fName.AddTranslation("de-DE", "Beispiel & Co");
  params.fLook.fMetadata.fSupportsMonochrome = false;
  params.fLook.fAdjust[kContrast2012] = 40;
  params.fLook.fAdjust.SetCustomTempTint({15, -5});
  params.fLook.fAdjust.fLookTable = test::LookTable(10, 1, 2);
  params.fLook.fAdjust.fLookTable.SetAmount(1.25);
  // Complete follows the last change to the look, and the preset below takes its copy only after
  // that. A later change to params.fLook would make the two differ, and ExpectEditSurvives
  // compares the preset's look with it.
  params.fLook.Complete();

  params.fPreset.fMetadata.fName.Set("Preset");
  params.fPreset.fAmount = 1;
  params.fPreset.fLook = params.fLook;
  params.fPreset.fAdjust[kDehaze] = adjust[kDehaze];
  params.fPreset.Complete();
  return params;
}

// Writes the settings into a fresh XMP object and returns the serialized packet. The text is
// copied into the string because the packet's memory block is released on return.
std::string Stored(const zv_params& params, uint32_t imageKind = 0) {
  dng_xmp xmp(DefaultAllocator());
  WriteSettingsToXMP(xmp, params, imageKind);
  const auto packet = xmp.Serialize();
  return {packet->Buffer<char>(), packet->LogicalSize()};
}

// Reads on top of the given params, so a test can tell a key that kept the earlier value from one
// that was reset. Adjustments, crop, look and preset each have a reader of their own, and all four
// are needed for a full edit.
zv_params Loaded(std::string_view packet, zv_params params = {}) {
  const dng_xmp xmp = test::ParseXMP(packet);
  ReadAdjustParamsFromXMP(xmp, params.fAdjust, {});
  ReadCropFromXMP(xmp, params.fCrop);
  ReadLookFromXMP(xmp, params.fLook);
  ReadPresetFromXMP(xmp, params);
  return params;
}

zv_adjust_params Adjust(std::string_view attributes, std::string_view elements = {}) {
  return Loaded(test::SettingsPacket(attributes, elements)).fAdjust;
}

// Writes and reads a full edit, then compares. The digest covers most of it at once; the single
// comparisons after it tell which member differs.
void ExpectEditSurvives() {
  const zv_params edit = FullEdit();
  const std::string packet = Stored(edit);
  const zv_params loaded = Loaded(packet);
  // No negative is passed, so the digest depends on the settings alone.
  const auto digest = [](const zv_params& p) { return ComputeSettingsFingerprint(zv_params_snapshot(p), {}); };
  EXPECT_EQ(digest(loaded), digest(edit));
  // Compared one by one so that a failure names the setting.
  for (const Setting id : kAllSettings) EXPECT_EQ(loaded[id], edit[id]) << SettingName(id);
  EXPECT_EQ(loaded.fLook, edit.fLook);
  EXPECT_EQ(loaded.fCrop, edit.fCrop);
  EXPECT_EQ(loaded.fPreset.fLook, edit.fLook);
  EXPECT_EQ(loaded.fPreset.fAdjust[kDehaze], edit[kDehaze]);

  // What the digest leaves out.
  EXPECT_EQ(loaded.fAdjust.fFullBlur, edit.fAdjust.fFullBlur);
  EXPECT_EQ(loaded.fAdjust.fBlendLooks, edit.fAdjust.fBlendLooks);
  EXPECT_EQ(loaded.fAdjust.fRetouch, edit.fAdjust.fRetouch);
  EXPECT_EQ(loaded.fAdjust.fMissingCameraProfile, edit.fAdjust.fMissingCameraProfile);
  EXPECT_EQ(loaded.fAdjust.fRangeMaskMapInfo.fLabMin, edit.fAdjust.fRangeMaskMapInfo.fLabMin);
  EXPECT_EQ(loaded.fAdjust.fGrainSeed, edit.fAdjust.fGrainSeed);
}

TEST_F(SettingsXMP, EveryKindOfMemberSurvives) { ExpectEditSurvives(); }

// Runs the round trip under a locale whose decimal sign is a comma. Text made with the C library's
// number functions would then read 0,5 and break the packet.
TEST_F(SettingsXMP, ADecimalCommaChangesNothing) {
  const zv_params edit = FullEdit();
  const std::string plain = Stored(edit);

  // The test compiles its own small locale, so it does not depend on which ones the system has
  // installed.
  test::WriteFile(fRoot / "numbers",
                  "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
  // Only LC_NUMERIC is defined, and -c makes localedef write its output in spite of the warnings
  // about the other categories.
  test::RunCommand({"localedef", "-c", "-i", fRoot / "numbers", fRoot / "comma"});
  // The C library looks for locales in LOCPATH when setlocale runs, so it has to be set before
  // that call.
  setenv("LOCPATH", fRoot.Path().c_str(), 1);
  const bool switched = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  // The variable is removed before the assertion, which would otherwise leave it set for later
  // tests when it fails.
  unsetenv("LOCPATH");
  ASSERT_TRUE(switched);

  // Proves that the comma is in force. Without this check the comparisons below could pass while
  // nothing had changed.
  EXPECT_EQ(std::to_string(0.5), "0,500000");
  EXPECT_EQ(Stored(edit), plain);
  ExpectEditSurvives();
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

// Has a separate program read the packet, which a round trip through the engine's own reader and
// writer cannot replace: a key misspelt in both would still survive there.
TEST_F(SettingsXMP, ExifToolListsTheKeys) {
  test::WriteFile(fRoot / "edit.xmp", Stored(FullEdit()));
  const std::string listing = test::RunCommand({"exiftool", "-S", "-XMP-zvs:all", fRoot / "edit.xmp"}).output;
  // Lines with a value fix the exact text, including the plus sign and the number of decimals.
  // Those that end after the colon, and the Table_ prefix, only ask that the key exists.
  for (const char* line : {"ProcessVersion: 10.0",
                           "Temperature: 4300",
                           "Tint: -12",
                           "Exposure2012: +9.99",
                           "SharpenRadius: +2.9",
                           "EnableSplitToning: False",
                           "ToneCurveName2012: Custom",
                           "ToneCurvePV2012Blue: 0, 20, 128, 140, 255, 240",
                           "CropAngle: -3.5",
                           "HasSettings: True",
                           "LookAmount: 0.500000",
                           "LookParametersContrast2012: +40",
                           "PresetName: Preset",
                           "LensProfileSetup: Custom",
                           "TrulineFourSegmentsCount: 1",
                           "RetouchAreasMethod: gaussian",
                           "CircularGradientBasedCorrectionsCorrectionMasksWhat: Mask/CircularGradient",
                           "FramesInfo: ",
                           "RedEyeInfo: ",
                           "FullBlur: ",
                           "Table_"}) {
    EXPECT_NE(listing.find(line), listing.npos) << line << " is not in\n" << listing;
  }
}

TEST_F(SettingsXMP, TheKindOfPictureDecidesTheKeys) {
  zv_params params;
  params.fAdjust.SetCustomTempTint({-20, 7});
  const dng_xmp rendered = test::ParseXMP(Stored(params, kImageKindRendered));
  // A positive value carries its sign, as in +7, while a zero has none, as in 0.00 below.
  EXPECT_EQ(rendered.GetString(kNamespaceZVS, "IncrementalTint"), "+7");
  EXPECT_EQ(rendered.GetString(kNamespaceZVS, "Exposure2012"), "0.00");
  EXPECT_EQ(Loaded(Stored(params, kImageKindRendered)).fAdjust.WhiteBalanceTempTint(), (zv_temp_tint{-20, 7}));

  const dng_xmp gray = test::ParseXMP(Stored(params, kImageKindMonochrome));
  // The same settings with their custom white are written for a monochrome picture, and the keys
  // for white balance and colour are left out.
  for (const char* key : {"WhiteBalance", "Temperature", "Saturation", "Exposure", "EnableToneCurve"}) {
    EXPECT_FALSE(gray.Exists(kNamespaceZVS, key)) << key;
  }
}

TEST_F(SettingsXMP, MissingKeysTakeDefaultsOnlyFromAKnownWriterAndBadOnesNever) {
  // Returns the exposure after reading the attributes over an earlier 33. Dehaze is there each
  // time, so the packet always holds at least one setting.
  const auto exposureAfter = [](const std::string& attributes) {
    zv_params params;
    params[kExposure2012] = 33;
    return Loaded(test::SettingsPacket("zvs:Dehaze='1' " + attributes), params)[kExposure2012];
  };
  EXPECT_EQ(exposureAfter(""), 33);
  // With a Version the writer is known, so a missing exposure means the default 0 and not the
  // earlier 33.
  EXPECT_EQ(exposureAfter("zvs:Version='10.4'"), 0);
  // Blanks before the number and letters after it are ignored. Exposure is held in hundredths:
  // 0.505 becomes 50.5 and rounds to 51.
  EXPECT_EQ(exposureAfter("zvs:Exposure2012=' +0.505x'"), 51);
  // Automatic tone leaves the exposure unset, and the switch is read whatever the case of its
  // letters.
  EXPECT_EQ(exposureAfter("zvs:AutoTone='TRUE'"), kUnsetValue);
  for (const std::string bad : {"+10.01", "nan", "inf", "-1e300", "", "abc"}) {
    // An unreadable or out-of-range value is not the same as a missing key: the earlier 33 stays
    // even with a Version, where a missing key would give 0. The limit is 10.00, so +10.01 already
    // fails.
    EXPECT_EQ(exposureAfter("zvs:Version='10.4' zvs:Exposure2012='" + bad + "'"), 33) << bad;
  }

  zv_params automatic;
  automatic.fAdjust.SetAutoTone();
  // One stored tone value ends automatic tone, and shadows, which the packet does not mention,
  // become 0.
  const zv_params chosen = Loaded(test::SettingsPacket("zvs:Exposure2012='1'"), automatic);
  EXPECT_FALSE(chosen.fAdjust.IsOn(Switch::kAutoTone));
  EXPECT_EQ(chosen[kShadows2012], 0);
}

TEST_F(SettingsXMP, AMissingCameraProfileIsReadWhateverTheProfileIs) {
  zv_params earlier;
  earlier.fAdjust.fCameraProfile = {"Earlier", {}};
  earlier.fAdjust.fMissingCameraProfile = {"Earlier missing", {}};
  struct Case {
    const char* fAttributes;
    const char* fProfile;
    const char* fMissing;
  };
  for (const auto& [attributes, profile, missing] : {
           // With neither key stored both names stay. In the second case a stored profile without
           // a missing one clears the earlier missing name. In the last an empty profile name
           // counts as not stored, yet the missing name beside it is still read.
           Case{"", "Earlier", "Earlier missing"},
           {"zvs:CameraProfile='Stored'", "Stored", ""},
           {"zvs:CameraProfile='Stored' zvs:MissingCameraProfile='Gone'", "Stored", "Gone"},
           {"zvs:MissingCameraProfile='Gone'", "Earlier", "Gone"},
           {"zvs:CameraProfile='' zvs:MissingCameraProfile='Gone'", "Earlier", "Gone"},
       }) {
    const zv_adjust_params adjust = Loaded(test::SettingsPacket(attributes), earlier).fAdjust;
    EXPECT_EQ(adjust.fCameraProfile.fName, profile) << attributes;
    EXPECT_EQ(adjust.fMissingCameraProfile.fName, missing) << attributes;
  }
}

TEST_F(SettingsXMP, OlderSettingsAreUnderstood) {
  using Version = zv_process_version;
  // The first four have a version: blanks around it are ignored, and a word or a number far too
  // high gives k2017. The last three have none, so the version comes from the keys present:
  // Sharpness points to k2003, Exposure to k2010 and Dehaze to k2017.
  const std::pair<const char*, Version> versions[] = {{"zvs:ProcessVersion=' 6.6 '", Version::k2012},
                                                      {"zvs:RenderVersion='6.0'", Version::k2010},
                                                      {"zvs:ProcessVersion='none'", Version::k2017},
                                                      {"zvs:ProcessVersion='999.1'", Version::k2017},
                                                      {"zvs:Sharpness='25'", Version::k2003},
                                                      {"zvs:Exposure='+0.5'", Version::k2010},
                                                      {"zvs:Dehaze='1'", Version::k2017}};
  for (const auto& [attributes, version] : versions)
    EXPECT_EQ(Adjust(attributes).fProcessVersion, version) << attributes;

  // Older keys are translated: Defringe gives the purple amount, and a chromatic aberration value
  // switches on the automatic correction. A vignette without a style becomes a paint overlay, and
  // grain without a seed gets seed 0.
  const zv_adjust_params old =
      Adjust("zvs:Defringe='1' zvs:ChromaticAberrationR='5' zvs:PostCropVignetteAmount='-9' zvs:GrainAmount='3'");
  EXPECT_EQ(old[kDefringePurpleAmount], 1);
  EXPECT_EQ(old[kAutoLateralCA], 1);
  EXPECT_EQ(old[kPostCropVignetteStyle], kVignettePaintOverlay);
  EXPECT_EQ(old.fGrainSeed, 0u);
  // A low hue of 60 is not accepted with a high one of 65, and 30 is read instead.
  EXPECT_EQ(Adjust("zvs:DefringePurpleHueLo='60' zvs:DefringePurpleHueHi='65'")[kDefringePurpleHueLo], 30);

  // Auto with stored numbers is read as a custom white unless an AutoWhiteVersion is stored beside
  // it.
  const std::string autoWhite = "zvs:WhiteBalance='Auto' zvs:Temperature='5000' zvs:IncrementalTint='0' ";
  EXPECT_EQ(Adjust(autoWhite).fWhiteBalanceMode, WhiteBalanceMode::kCustom);
  EXPECT_EQ(Adjust(autoWhite + "zvs:AutoWhiteVersion='134348800'").fWhiteBalanceMode, WhiteBalanceMode::kAuto);
}

TEST_F(SettingsXMP, CurvesAndCropsThatCannotBeRenderedAreIgnored) {
  // Returns how many points the master curve has after reading. A refused list shows as two points
  // instead of the number given.
  const auto master = [](const std::vector<std::string>& points) {
    return Adjust("", Seq("ToneCurvePV2012", points)).fToneCurve2012.fChannels[0].Points().size();
  };
  EXPECT_EQ(master({"0, 0", "64, 80", "255, 255"}), 3u);
  // Two points share the input 64, so the list does not describe a function and is refused whole.
  EXPECT_EQ(master({"0, 0", "64, 80", "64, 90", "255, 255"}), 2u);
  std::vector<std::string> tooMany;
  // The inputs 0 to 16 rise strictly, so the number of points, 17, is what rules this list out.
  for (int i = 0; i < 17; ++i) tooMany.push_back(std::to_string(i) + ", 1");
  EXPECT_EQ(master(tooMany), 2u);

  const auto hasCrop = [](const std::string& more) {
    const std::string edges = "zvs:CropTop='0.1' zvs:CropLeft='0.1' zvs:CropBottom='0.9' zvs:CropRight='0.9' ";
    return XMPHasValidCrop(test::ParseXMP(test::SettingsPacket(edges + more)));
  };
  EXPECT_TRUE(hasCrop("zvs:CropAngle='10'"));
  EXPECT_FALSE(hasCrop("zvs:CropAngle='50'"));
  // HasCrop set to False outweighs four usable edges.
  EXPECT_FALSE(hasCrop("zvs:HasCrop='False'"));
}

TEST_F(SettingsXMP, UnusablePerspectiveMatricesAreEmpty) {
  const auto transforms = Adjust(
                              "zvs:TrulineVersion='1' zvs:TrulineCenterMode='0' zvs:TrulineCenterNormX='0.5' "
                              "zvs:TrulineCenterNormY='0.5' zvs:TrulineFocalMode='0' zvs:TrulineFocalLength35mm='35' "
                              "zvs:TrulinePreview='False' zvs:TrulineTransformCount='4000000000' "
                              "zvs:TrulineTransform_0='2,0,0,0,1,0,0,0,1' zvs:TrulineTransform_1='1,0,0,0,nan,0,0,0,1' "
                              "zvs:TrulineTransform_2='1,1,0,1,1,0,0,0,1' zvs:TrulineTransform_3='1,0,0,0,1,0,0,0'")
                              .fTruline.fTransforms;
  // The stored count of four billion does not decide the size, which stays at 16. This is an
  // assertion because the lines below index into the list.
  ASSERT_EQ(transforms.size(), 16u);
  EXPECT_EQ(transforms[0][0][0], 2);
  // The first of these matrices holds a nan, the second has two equal rows and so no inverse, and
  // the third has eight numbers where nine are needed. Each becomes an empty matrix and leaves its
  // neighbours alone.
  for (const size_t mode : {1, 2, 3}) EXPECT_EQ(transforms[mode].Rows(), 0u);
}

/// The painted corrections that come of one with this mask.
std::vector<zv_local_correction> WithMask(const std::string& mask, const std::string& rangeMask = {}) {
  // The amount of 2.5 and the exposure of 1.5 are there for MasksFollowTheirRules, which checks
  // how each is limited or dropped.
  const std::string correction = Fields(
      "zvs:What='Correction' zvs:CorrectionAmount='2.5' zvs:LocalExposure='1.5' "
      "zvs:LocalToningLuminance='0.25'",
      Seq("CorrectionMasks", {mask}) + rangeMask);
  // An entry of an unknown kind stands before the correction and must be passed over without
  // costing the list.
  const zv_adjust_params adjust =
      Adjust("zvs:Dehaze='7'", Seq("PaintBasedCorrections", {Fields("zvs:What='Other'"), correction}));
  // Checked for each mask, good or bad: a list that is refused must not take the other settings
  // with it.
  EXPECT_EQ(adjust[kDehaze], 7);
  return adjust.fLocalCorrections.List(CorrectionKind::kPaint).fCorrections;
}

TEST_F(SettingsXMP, MasksFollowTheirRules) {
  // The dab commands mix good and bad ones. The infinite-looking position, the nan radius and the
  // bare m are skipped, so two dabs remain and the radius stays at 0.02. The kind of mask is
  // recognized in small letters as well.
  const auto painted =
      WithMask(Fields("zvs:What='mask/paint' zvs:Radius='0.1' zvs:Flow='0.5' zvs:Erase='true'",
                      Seq("Dabs", {"r 0.02", "M 0.1 0.2", "d 1e30 0", "r nan", "f -1", "m", "d 0.3 0.4"})));
  ASSERT_EQ(painted.size(), 1u);
  // The stored amount of 2.5 is limited to 1, whereas the exposure of 1.5 is dropped.
  EXPECT_EQ(painted[0].fAmount, 1);
  EXPECT_FALSE(painted[0].IsSet(LocalValue::kExposure));
  EXPECT_EQ(painted[0].Value(LocalValue::kBrightness), 0.25f);
  const auto& stroke = *painted[0].fMasks.at(0).As<zv_mask_paint>();
  // Erase is stored as a mask value of 0.
  EXPECT_EQ(stroke.fMaskValue, 0);
  // Positions are stored with x first but held with the vertical coordinate first, so 0.1 0.2
  // becomes {0.2, 0.1}. The Flow of 0.5 turns into 0.5 / 4.5, about 0.111, until f -1 replaces it
  // for the second dab.
  EXPECT_EQ(stroke.fDabs, (std::vector<zv_paint_dab>{{{0.2, 0.1}, 0.02f, static_cast<float>(0.5 / 4.5), 0, true},
                                                     {{0.4, 0.3}, 0.02f, -1, 0, false}}));

  const auto radial =
      WithMask(Fields("zvs:What='Mask/CircularGradient' zvs:Top='0' zvs:Left='0' zvs:Bottom='1' "
                      "zvs:Right='1' zvs:Angle='0' zvs:Midpoint='0' zvs:Roundness='-250' "
                      "zvs:Feather='75' zvs:Flipped='false'"));
  const auto& circle = *radial.at(0).fMasks.at(0).As<zv_mask_circular_gradient>();
  // No version is stored, yet 2 is set. The feather of 75 is held as 38, and the roundness of -250
  // is limited to -100.
  EXPECT_EQ(std::tuple(circle.fVersion, circle.fFeather, circle.fRoundness), std::tuple(2, 38, -100));
}

TEST_F(SettingsXMP, ADamagedMaskCostsItsListAndNoMore) {
  const std::string polygon = Fields("zvs:What='Mask/Polygon'");
  // Wraps the polygon in the given number of clip masks, each inside the next, to test how deep
  // the reader follows them.
  const auto nested = [&](int depth) {
    std::string mask = polygon;
    while (depth-- > 0) mask = Fields("zvs:What='Mask/Clip'", "<zvs:Mask>" + mask + "</zvs:Mask>");
    return mask;
  };
  const auto models = [](size_t count) {
    return "<zvs:CorrectionRangeMask>" +
           Fields("zvs:Type='1' zvs:ColorAmount='0.5' zvs:LumMin='0' zvs:LumMax='1' zvs:LumFeather='0'",
                  Seq("PointModels", std::vector<std::string>(count, "0.5 0.5 0.5 0 0 99"))) +
           "</zvs:CorrectionRangeMask>";
  };
  // Three levels of nesting and five colour points are accepted. Thirty levels or a sixth point
  // below empty the whole painted list.
  EXPECT_EQ(WithMask(nested(3), models(5)).at(0).fRangeMask.fModels.size(), 5u);
  EXPECT_TRUE(WithMask(nested(30)).empty());
  EXPECT_TRUE(WithMask(polygon, models(6)).empty());
  EXPECT_TRUE(WithMask(Fields("zvs:What='Mask/Star'")).empty());
  EXPECT_TRUE(
      WithMask(Fields("zvs:What='Mask/Gradient' zvs:ZeroX='inf' zvs:ZeroY='0' zvs:FullX='1' zvs:FullY='1'")).empty());
}

TEST_F(SettingsXMP, SpotsFallBackOnTheirLines) {
  // Stores one spot in both forms, as a structured area and as an older text line with radius
  // 0.01. The radius of the result tells which of the two was read.
  const auto spots = [](const std::string& fields, const std::string& version = "10.4") {
    // The centre, sizes and alpha are all too large, to see that they are limited and not refused.
    const std::string circle = Fields(
        "zvs:What='Mask/Ellipse' zvs:X='2' zvs:Y='0.5' zvs:SizeX='9' zvs:SizeY='9' "
        "zvs:Alpha='4' zvs:CenterValue='1' zvs:PerimeterValue='1'");
    return Adjust("zvs:Version='" + version + "'",
                  Seq("RetouchAreas", {Fields(fields, Seq("Masks", {circle}))}) +
                      Seq("RetouchInfo", {"centerX = 0.1, centerY = 0.1, radius = 0.01, sourceState = sourceInvalid, "
                                          "sourceX = 0, sourceY = 0, spotType = heal"}))
        .fRetouch.Areas();
  };
  const zv_retouch_area clone = spots("zvs:SpotType='clone' zvs:Feather='0.9'").at(0);
  EXPECT_DOUBLE_EQ(clone.Radius(), zv_retouch_area::kMaxRadius);
  EXPECT_LT(clone.fMasks[0].As<zv_mask_ellipse>()->fEllipse.fAlpha, 1);
  EXPECT_EQ(clone.fFeather, 0.9);
  // The same stored feather of 0.9 is not used when the writer's version is 8.2, and 0.75 takes
  // its place.
  EXPECT_EQ(spots("zvs:SpotType='clone' zvs:Feather='0.9'", "8.2").at(0).fFeather, 0.75);
  // Spot types must match in case, unlike kinds of mask. Clone is unknown, so the area is given up
  // and the spot comes from the text line with its radius of 0.01.
  EXPECT_DOUBLE_EQ(spots("zvs:SpotType='Clone'").at(0).Radius(), 0.01);
}

TEST_F(SettingsXMP, StoredSpotsKeepTheirSourceOnTheStoredStepAndTakeTheirFeatherFromTheirOwnMasks) {
  const auto spot = [](const std::string& fields, const std::vector<std::string>& masks) {
    return Adjust("zvs:Version='10.4'", Seq("RetouchAreas", {Fields(fields, Seq("Masks", masks))}))
        .fRetouch.Areas()
        .at(0);
  };
  const std::string circle = Fields(
      "zvs:What='Mask/Ellipse' zvs:X='0.5' zvs:Y='0.5' zvs:SizeX='0.01' zvs:SizeY='0.01' zvs:Alpha='0' "
      "zvs:CenterValue='1' zvs:PerimeterValue='1'");
  // A spot without a source yet still holds its stored one within the picture, on the stored step.
  const zv_retouch_area waiting =
      spot("zvs:SourceState='sourceInvalid' zvs:SourceX='0.1234567' zvs:OffsetY='-0.2'", {circle});
  EXPECT_EQ(waiting.fSourceState, SpotSourceState::kInvalid);
  // SourceY is absent and the offset of -0.2 would lie above the picture, so the coordinate is
  // held at 0.
  EXPECT_EQ(waiting.fSource.v, 0);
  // The stored step is six decimals: 0.1234567 rounds to 0.123457.
  EXPECT_DOUBLE_EQ(waiting.fSource.h, 0.123457);
  // A feather that was never stored comes from the spot's first mask; a spot without masks has none.
  for (const auto& [fields, masks, feather] :
       {std::tuple{"zvs:SpotType='clone' zvs:Method='gaussian'", std::vector{circle}, zv_retouch_area::kCloneFeather},
        std::tuple{"zvs:SpotType='clone' zvs:Method='gaussian'", std::vector<std::string>{}, 0.0},
        std::tuple{"zvs:SpotType='clone'", std::vector<std::string>{}, zv_retouch_area::kCloneFeather}}) {
    // The last case has no masks either, but no stored Method, and so still gets the feather of a
    // clone.
    EXPECT_EQ(spot(fields, masks).fFeather, feather) << fields << " " << masks.size();
  }
}

TEST_F(SettingsXMP, SpotsThatCoverNothingAreKeptAndSavedAgain) {
  // The first spot has an empty list of masks and the second a paint mask without dabs.
  const std::string packet = test::SettingsPacket(
      "zvs:Version='10.4'",
      Seq("RetouchAreas", {Fields("zvs:SpotType='heal'", Seq("Masks", {})),
                           Fields("zvs:SpotType='clone'",
                                  Seq("Masks", {Fields("zvs:What='Mask/Paint' zvs:Flow='1' zvs:Radius='0.1'")}))}));
  const zv_adjust_params read = Loaded(packet).fAdjust;
  ASSERT_EQ(read.fRetouch.Areas().size(), 2u);
  // The second spot is still the clone, so neither was dropped and their order held.
  EXPECT_EQ(read.fRetouch.Area(1).fSpotType, SpotType::kClone);
  zv_params params;
  params.fAdjust = read;
  EXPECT_EQ(Loaded(Stored(params)).fAdjust.fRetouch, read.fRetouch);
}

TEST_F(SettingsXMP, AStoredListOfEyesOrFramesReplacesTheirsEvenWhenEmpty) {
  const zv_params edit = FullEdit();
  // The edit must hold eyes and frames to begin with, or the checks below would pass without
  // anything having been replaced.
  ASSERT_FALSE(edit.fAdjust.fRedEye.IsEmpty());
  ASSERT_FALSE(edit.fAdjust.fFrames.IsEmpty());
  const zv_adjust_params kept = Loaded(test::SettingsPacket("zvs:Dehaze='1'"), edit).fAdjust;
  EXPECT_EQ(kept.fRedEye, edit.fAdjust.fRedEye);
  EXPECT_EQ(kept.fFrames, edit.fAdjust.fFrames);

  const zv_adjust_params none =
      Loaded(test::SettingsPacket("", Seq("RedEyeInfo", {}) + Seq("FramesInfo", {})), edit).fAdjust;
  // fSpecified tells a list that was stored empty from one that was never stored.
  EXPECT_TRUE(none.fRedEye.IsEmpty() && none.fRedEye.fSpecified);
  EXPECT_TRUE(none.fFrames.IsEmpty() && none.fFrames.IsSpecified());
  EXPECT_EQ(none.fFrames.FrameIndex(), zv_frames_params::kNoFrameIndex);
}

TEST_F(SettingsXMP, AppliedSettingsKeepOnlyWhatDescribesThem) {
  dng_xmp xmp = test::ParseXMP(Stored(FullEdit()));
  // The look table is stored under a key made of its fingerprint, so a second FullEdit has to
  // yield the same table for the key to match.
  const std::string table = "Table_" + FullEdit().fLook.fAdjust.fLookTable.Fingerprint().ToUtf8HexString();
  EXPECT_TRUE(xmp.Exists(kNamespaceZVS, table) && XMPHasUnappliedSettings(xmp, false));

  SetAlreadyAppliedInXMP(xmp, true);
  // Marking the settings as applied removes the look table and the preset, while the develop
  // settings and the crop stay as a description.
  EXPECT_FALSE(xmp.Exists(kNamespaceZVS, table) || xmp.Exists(kNamespaceZVS, "Preset"));
  EXPECT_TRUE(XMPHasDevelopSettings(xmp) && XMPHasValidCrop(xmp) && !XMPHasUnappliedSettings(xmp, true));

  // Writing without settings also clears the develop keys already in the packet, but keeps the
  // crop.
  WriteSettingsToXMP(xmp, FullEdit(), 0, /*withSettings=*/false);
  EXPECT_TRUE(!XMPHasDevelopSettings(xmp) && XMPHasValidCrop(xmp));
}

TEST_F(SettingsXMP, WritingAgainReplacesListsAndLooks) {
  const zv_params edit = FullEdit();
  dng_xmp xmp(DefaultAllocator());
  zv_look_params stub = edit.fLook;
  stub.fStubbed = true;
  // Both writes go to the same packet, first with a stubbed look and then with the full one, so
  // anything left from the first would show in the second.
  for (const zv_look_params& look : {stub, edit.fLook}) WriteAdjustParamsAndLookToXMP(xmp, edit.fAdjust, look, 0);

  // The edit has two spots; appending instead of replacing would give four.
  EXPECT_EQ(xmp.CountArrayItems(kNamespaceZVS, "RetouchAreas"), 2);
  zv_look_params look;
  ReadLookFromXMP(xmp, look);
  EXPECT_EQ(look, edit.fLook);

  // Inputs below 0 and above 1 have to survive too, and the list sits inside a nested structure.
  dng_piecewise_linear points;
  points.Add(-1, 0.5);
  points.Add(2, 0.25);
  zv_params_writer(xmp).Struct("Inner").SetPointList("Points", points);
  EXPECT_EQ(zv_params_reader(xmp).Struct("Inner").GetPointList("Points"), points);
}

TEST_F(SettingsXMP, CameraDefaultsHaveANamespaceOfTheirOwn) {
  const auto negative = test::FlatNegative();
  negative->SetCameraDefaultParams(std::make_shared<zv_params>(FullEdit()));
  dng_xmp xmp(DefaultAllocator());
  WriteCameraDefaultsToXMP(xmp, *negative);

  zv_look_params look;
  ReadLookFromXMP(xmp, look, {kNamespaceZVD});
  EXPECT_EQ(look, FullEdit().fLook);
  // Nothing may reach the namespace of the picture's own settings, or camera defaults would be
  // taken for an edit.
  EXPECT_TRUE(XMPHasDevelopSettings(xmp, kNamespaceZVD) && !xmp.HasNameSpace(kNamespaceZVS));
}

TEST_F(SettingsXMP, ALensSetupWritesItsScalesOnlyBesideAProfile) {
  dng_xmp xmp(DefaultAllocator());
  const zv_params_writer writer(xmp);
  // A missing key reads as an empty string here, so absence is tested with Exists instead.
  const auto stored = [&](const char* key) { return xmp.GetString(kNamespaceZVS, key).value_or(dng_string()).Str(); };
  zv_lens_profile_setup named;
  // The third scale is not given and is written as 100, its default.
  named.SetCustom({{"Lens", "lens.lcp", {}}, 80, 201});
  WriteLensProfileSetup(named, writer);
  EXPECT_EQ(stored("LensProfileDistortionScale"), "80");
  EXPECT_FALSE(xmp.Exists(kNamespaceZVS, "LensProfileChromaticAberrationScale"));  // 201 is no scale.
  EXPECT_EQ(stored("LensProfileVignettingScale"), "100");

  // A setup without a profile removes the profile's keys and leaves the scales, which are read only beside one.
  WriteLensProfileSetup(zv_lens_profile_setup(), writer);
  EXPECT_EQ(stored("LensProfileSetup"), "LensDefaults");
  for (const char* key : {"LensProfileName", "LensProfileFilename", "LensProfileDigest"})
    EXPECT_FALSE(xmp.Exists(kNamespaceZVS, key)) << key;
  EXPECT_EQ(stored("LensProfileDistortionScale"), "80");
  EXPECT_EQ(stored("LensProfileVignettingScale"), "100");
}

TEST(EngineXMP, ReadsAFileOfSettingsUpToItsLimit) {
  const test::TemporaryFolder folder;
  const std::string path = folder / "settings.xmp";
  dng_xmp written(DefaultAllocator());
  written.Set(kNamespaceZVS, "Exposure2012", "+0.50");
  const auto text = written.Serialize();
  test::WriteFile(path, std::string_view(reinterpret_cast<const char*>(text->Buffer()), text->LogicalSize()));
  // Each call reads into a new XMP object, so a value from an earlier read cannot hide a failure.
  const auto read = [&] {
    dng_xmp xmp(DefaultAllocator());
    ReadXMPFromFile(zv_file(path), xmp);
    return xmp.GetString(kNamespaceZVS, "Exposure2012").value_or(dng_string()).Str();
  };
  EXPECT_EQ(read(), "+0.50");
  // The packet's padding may run to the end of the file.
  std::filesystem::resize_file(path, 1 << 20);
  EXPECT_EQ(read(), "+0.50");
  std::filesystem::resize_file(path, 64 << 20);
  EXPECT_EQ(read(), "+0.50");
  // One byte over the limit is refused, although the packet at the start is unchanged.
  std::filesystem::resize_file(path, kLargestXMPFile + 1);
  EXPECT_RAISES(kErrorBadFormat, read());
  // An empty file is an error and does not read as XMP without settings.
  std::filesystem::resize_file(path, 0);
  EXPECT_RAISES(kErrorBadFormat, read());
}

TEST(EngineXMP, MendsTwoKnownMistakesAndLimitsRatings) {
  const auto xmp = zv_host().Make_dng_xmp()->Clone();
  dng_exif exif;
  exif.fMake = "LEICA CAMERA AG";
  exif.fModel = "Leica S2";
  // 4294967295 is the largest 32-bit number. For this camera it is not taken as a distance, so the
  // field stays invalid although XMP is told to win.
  xmp->Set(kNamespaceAux, "ApproximateFocusDistance", "4294967295/1");
  xmp->SyncApproxFocusDistance(exif, kSyncXMPWins);
  EXPECT_FALSE(exif.fApproxFocusDistance.IsValid());

  exif.fApproxFocusDistance = {3, 1};
  // With a focal length of 35 the stored lens name stays; with 50 it is replaced by 50mm, in the
  // EXIF record and the XMP alike.
  for (const auto& [focalLength, name] : {std::pair(35u, "Zeiss Milvus 1.4/50 ZE"), {50u, "50mm"}}) {
    // Stored anew in each pass, because the sync may have rewritten it.
    xmp->Set(kNamespaceAux, "Lens", "Zeiss Milvus 1.4/50 ZE");
    exif.fFocalLength = {focalLength, 1};
    xmp->SyncLensName(exif);
    EXPECT_EQ(exif.fLensName, name);
    EXPECT_EQ(xmp->GetString(kNamespaceAux, "Lens"), name);
  }

  // Reading limits ratings to the range from -1 to 5, turns -0.4 into 0 and keeps halves such as
  // 2.5.
  for (const auto& [text, rating] : {std::pair("7", 5.0), {"-3", -1.0}, {"-0.4", 0.0}, {"2.5", 2.5}}) {
    xmp->Set(kNamespaceXMP, "Rating", text);
    EXPECT_EQ(ReadRatingFromXMP(*xmp), rating);
  }
  // Writing does not limit as reading does: 5.5 is not stored as 5, and the 2.5 left by the loop
  // is gone afterwards.
  WriteRatingToXMP(*xmp, 5.5);
  EXPECT_EQ(ReadRatingFromXMP(*xmp), std::nullopt);
}

}  // namespace
