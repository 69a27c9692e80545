// The real camera files of the samples: their descriptions and maker notes against what ExifTool reads in them, and
// what the editor makes of them.

#include <gmock/gmock.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/host/engine_host.h"
#include "foundation/streams/file_stream.h"
#include "ingest/read_negative.h"
#include "raw/file_info.h"
#include "support/files.h"
#include "support/raises.h"

namespace {

using testing::DoubleNear;
using testing::ElementsAre;

/// ExifTool's numbers for the tags, by name; a tag that it does not find is absent.
std::map<std::string, std::vector<double>> JudgeValues(const std::filesystem::path& path,
                                                       const std::vector<std::string>& tags) {
  // With -n ExifTool prints numbers instead of its readable words, and -s given twice makes each
  // line "Name: value" with the tag's own name, which is what the loop below splits.
  std::vector<std::string> command = {"exiftool", "-n", "-s", "-s"};
  for (const std::string& tag : tags) command.push_back("-" + tag);
  command.push_back(path);
  std::map<std::string, std::vector<double>> values;
  std::istringstream lines(test::RunCommand(command).output);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Cuts the spaces that stand before the colon, so that the key is the name as it was asked
    // for. For a name of nothing but spaces the search gives npos, and npos + 1 is 0, which erases
    // it whole.
    name.erase(name.find_last_not_of(' ') + 1);
    std::istringstream numbers(line.substr(colon + 1));
    // Stops at the first thing that is no number: "2000 1024 1024 1500" gives four values. The
    // entry is made only once a number is read, so a tag with a value in words stays out of the
    // map, and at() on it throws and fails the test.
    for (double number; numbers >> number;) values[name].push_back(number);
  }
  return values;
}

// Keeps the host and the parsed info together for as long as a test looks at them. shared() refers
// into info, so what it returns must not outlive this object.
struct Described {
  zv_host host;
  zv_info info;
  const zv_shared& shared() const { return info.Shared(); }
};

// Parses a file's directories and maker notes but reads no negative, so it also serves files whose
// raw data is cut or stripped. The stream is gone on return: whatever a test compares must have
// been taken from the file by then.
std::unique_ptr<Described> Describe(const std::filesystem::path& path) {
  auto described = std::make_unique<Described>();
  dng_file_stream stream(path);
  described->info.Parse(described->host, stream);
  described->info.PostParse(described->host);
  return described;
}

// Takes four levels in the order red, green, green, blue, so that elements 0 and 3 are left to the
// caller as red and blue. Levels of 2000, 1024, 1026, 1500 give 1025. Fewer than three values
// would read past the end.
double MeanGreen(const std::vector<double>& rggb) { return (rggb[1] + rggb[2]) / 2; }

// Tags that every one of the three files must give are fetched with at(), which throws when
// ExifTool finds none. Those that only some bodies write are looked up with contains() first, and
// for some of them the value that the field keeps without the tag is checked instead.
TEST(CanonMakerNotes, GiveWhatExifToolReads) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"canon-eos-30d.cr2", "canon-eos-350d-stripped.cr2", "canon-eos-700d-cut.cr2"}) {
    SCOPED_TRACE(name);
    const auto path = test::Sample(std::filesystem::path("raw") / name);
    const auto judge =
        JudgeValues(path, {"SensorWidth", "SensorHeight", "SensorLeftBorder", "SensorTopBorder", "SensorRightBorder",
                           "SensorBottomBorder", "WB_RGGBLevelsAsShot", "WB_RGGBLevelsDaylight",
                           "WB_RGGBLevelsMeasured", "PerChannelBlackLevel", "SpecularWhiteLevel", "CroppedImageWidth",
                           "CroppedImageHeight", "CroppedImageLeft", "CroppedImageTop", "WBShiftAB", "WBShiftGM"});
    const auto described = Describe(path);
    const zv_canon_values& canon = described->shared().fCanon;

    // The borders and sizes below mean something only if the sensor info was found, so the test
    // ends here without it.
    ASSERT_TRUE(canon.fHasSensorInfo);
    EXPECT_EQ(canon.fSensorWidth, judge.at("SensorWidth")[0]);
    EXPECT_EQ(canon.fSensorHeight, judge.at("SensorHeight")[0]);
    EXPECT_EQ(canon.fSensorBorder.fLeft, judge.at("SensorLeftBorder")[0]);
    EXPECT_EQ(canon.fSensorBorder.fTop, judge.at("SensorTopBorder")[0]);
    EXPECT_EQ(canon.fSensorBorder.fRight, judge.at("SensorRightBorder")[0]);
    EXPECT_EQ(canon.fSensorBorder.fBottom, judge.at("SensorBottomBorder")[0]);

    const auto& asShot = judge.at("WB_RGGBLevelsAsShot");
    const dng_vector& neutral = described->shared().fAsShotNeutral;
    ASSERT_EQ(neutral.Count(), 3u);
    // The levels are gains, while the neutral is how the camera sees grey, so it is their inverse
    // scaled to green. Levels of 2000, 1024, 1024, 1500 give 1024 / 2000 = 0.512 for red.
    EXPECT_DOUBLE_EQ(neutral[0], MeanGreen(asShot) / asShot[0]);
    EXPECT_DOUBLE_EQ(neutral[2], MeanGreen(asShot) / asShot[3]);
    const auto& daylight = judge.at("WB_RGGBLevelsDaylight");
    // Daylight is kept the other way up from the neutral, as a gain over green: the same levels
    // would give 2000 / 1024 = 1.953125 for red.
    EXPECT_DOUBLE_EQ(canon.fDaylightRed, daylight[0] / MeanGreen(daylight));
    EXPECT_DOUBLE_EQ(canon.fDaylightBlue, daylight[3] / MeanGreen(daylight));

    if (judge.contains("WB_RGGBLevelsMeasured")) {
      const auto& measured = judge.at("WB_RGGBLevelsMeasured");
      // The measured balance is green over level again, like the neutral and unlike daylight.
      EXPECT_DOUBLE_EQ(canon.fRawBalanceRed, MeanGreen(measured) / measured[0]);
      EXPECT_DOUBLE_EQ(canon.fRawBalanceBlue, MeanGreen(measured) / measured[3]);
    } else {
      // A red of 0 is how a reader of these values can tell that no measured balance was in the
      // file.
      EXPECT_EQ(canon.fRawBalanceRed, 0);
    }
    if (judge.contains("PerChannelBlackLevel")) {
      const auto& blacks = judge.at("PerChannelBlackLevel");
      EXPECT_THAT(canon.fBlackLevels, ElementsAre(blacks[0], blacks[1], blacks[2], blacks[3]));
    }
    // A file without this tag leaves the white level at 0, which must not be taken for a real one.
    EXPECT_EQ(canon.fWhiteLevel, judge.contains("SpecularWhiteLevel") ? judge.at("SpecularWhiteLevel")[0] : 0);
    if (judge.contains("CroppedImageWidth")) {
      EXPECT_EQ(canon.fCropWidth, judge.at("CroppedImageWidth")[0]);
      EXPECT_EQ(canon.fCropHeight, judge.at("CroppedImageHeight")[0]);
      EXPECT_EQ(canon.fCropLeft, judge.at("CroppedImageLeft")[0]);
      EXPECT_EQ(canon.fCropTop, judge.at("CroppedImageTop")[0]);
    } else {
      // The crop marks its absence by -1 and not by 0 as the white level does.
      EXPECT_EQ(canon.fCropWidth, -1);
    }
    if (judge.contains("WBShiftAB")) {
      EXPECT_EQ(canon.fShiftBlueAmber, judge.at("WBShiftAB")[0]);
      EXPECT_EQ(canon.fShiftGreenMagenta, judge.at("WBShiftGM")[0]);
    }
  }
}

TEST(NikonMakerNotes, GiveWhatExifToolReads) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* name;
    const char* levelsTag;
    // True for levels stored as red, green, green, blue, false for red, green, blue, green.
    bool greensTogether;
  };
  for (const Case& c :
       {Case{"nikon-d2h.nef", "WB_RGGBLevels", true}, Case{"nikon-d70-stripped.nef", "WB_RGBGLevels", false}}) {
    SCOPED_TRACE(c.name);
    const auto path = test::Sample(std::filesystem::path("raw") / c.name);
    const auto judge = JudgeValues(path, {"NEFCompression", c.levelsTag});
    const auto described = Describe(path);
    const zv_nikon_values& nikon = described->shared().fNikon;

    EXPECT_EQ(nikon.fCompression, judge.at("NEFCompression")[0]);
    // Compared in full, so padding left over from the file's text field would fail it.
    EXPECT_EQ(nikon.fWhiteBalance.Str(), "AUTO");
    EXPECT_TRUE(nikon.fLinearization.IsPresent());
    const auto& levels = judge.at(c.levelsTag);
    // The order decides which elements are averaged: 1 and 2 with blue at 3, or 1 and 3 with blue
    // at 2. MeanGreen knows only the first order, so it cannot serve both files.
    const double green = c.greensTogether ? (levels[1] + levels[2]) / 2 : (levels[1] + levels[3]) / 2;
    const double blue = c.greensTogether ? levels[3] : levels[2];
    ASSERT_EQ(nikon.fColorBalanceNeutral.Count(), 3u);
    // Green over level, as for Canon: a green of 256 and a red level of 512 give 0.5.
    EXPECT_DOUBLE_EQ(nikon.fColorBalanceNeutral[0], green / levels[0]);
    EXPECT_DOUBLE_EQ(nikon.fColorBalanceNeutral[2], green / blue);
  }
}

TEST(PanasonicValues, GiveWhatExifToolReads) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"panasonic-dmc-lx7.rw2", "panasonic-dmc-lx3-stripped.rw2"}) {
    SCOPED_TRACE(name);
    const auto path = test::Sample(std::filesystem::path("raw") / name);
    const auto judge = JudgeValues(
        path, {"SensorWidth", "SensorHeight", "SensorTopBorder", "SensorLeftBorder", "SensorBottomBorder",
               "SensorRightBorder", "CFAPattern", "BitsPerSample", "BlackLevelRed", "BlackLevelGreen", "BlackLevelBlue",
               "RawFormat", "RawDataOffset", "WBRedLevel", "WBGreenLevel", "WBBlueLevel"});
    const auto described = Describe(path);
    const zv_panasonic_values& panasonic = described->shared().fPanasonic;
    EXPECT_EQ(panasonic.fSensorWidth, judge.at("SensorWidth")[0]);
    EXPECT_EQ(panasonic.fSensorHeight, judge.at("SensorHeight")[0]);
    EXPECT_EQ(panasonic.fSensorBorder.fTop, judge.at("SensorTopBorder")[0]);
    EXPECT_EQ(panasonic.fSensorBorder.fLeft, judge.at("SensorLeftBorder")[0]);
    EXPECT_EQ(panasonic.fSensorBorder.fBottom, judge.at("SensorBottomBorder")[0]);
    EXPECT_EQ(panasonic.fSensorBorder.fRight, judge.at("SensorRightBorder")[0]);
    EXPECT_EQ(panasonic.fCFAPattern, judge.at("CFAPattern")[0]);
    EXPECT_EQ(panasonic.fBitsPerSample, judge.at("BitsPerSample")[0]);
    // One black for each of three colours in the order red, green, blue, not one for each site of
    // the pattern as in Canon's four.
    EXPECT_THAT(panasonic.fBlackLevels, ElementsAre(judge.at("BlackLevelRed")[0], judge.at("BlackLevelGreen")[0],
                                                    judge.at("BlackLevelBlue")[0]));
    EXPECT_EQ(panasonic.fRawFormat, judge.at("RawFormat")[0]);
    EXPECT_EQ(panasonic.fRawDataOffset, judge.at("RawDataOffset")[0]);
    const double green = judge.at("WBGreenLevel")[0];
    const dng_vector& neutral = described->shared().fAsShotNeutral;
    // Copied into a std::vector for the matcher, which also fixes the count at three. Green is
    // exactly 1, and the other two are green over level, so levels of 500, 250, 400 would give
    // 0.5, 1, 0.625; the tolerance covers no more than rounding.
    EXPECT_THAT(std::vector<double>(neutral.begin(), neutral.end()),
                ElementsAre(DoubleNear(green / judge.at("WBRedLevel")[0], 1e-12), 1,
                            DoubleNear(green / judge.at("WBBlueLevel")[0], 1e-12)));
  }
}

TEST(CIFFFiles, GiveTheirSizesAndCameraAsExifToolReadsThem) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"canon-eos-300d-stripped.crw", "canon-powershot-s40-stripped.crw", "canon-eos-d30.crw"}) {
    SCOPED_TRACE(name);
    const auto path = test::Sample(std::filesystem::path("raw") / name);
    const auto judge = JudgeValues(path, {"SensorWidth", "SensorHeight", "ImageWidth", "ImageHeight",
                                          "DecoderTableNumber", "ISO", "ColorTemperature"});
    const auto described = Describe(path);
    const zv_ciff_values& ciff = described->info.fCIFF;
    // The number lies above 16 bits, so it cannot be mistaken for the magic number of a TIFF
    // header. The RAF and MRW files below are told apart by others of the same range.
    EXPECT_EQ(described->info.fMagic, 0x40000u);
    EXPECT_EQ(ciff.fRawWidth, judge.at("SensorWidth")[0]);
    EXPECT_EQ(ciff.fRawHeight, judge.at("SensorHeight")[0]);
    EXPECT_EQ(ciff.fImageWidth, judge.at("ImageWidth")[0]);
    EXPECT_EQ(ciff.fImageHeight, judge.at("ImageHeight")[0]);
    // Not each of these files yields a decoder table or a colour temperature to ExifTool, so both
    // are compared only where it reports them.
    if (judge.contains("DecoderTableNumber")) {
      EXPECT_EQ(ciff.fDecoderTable, judge.at("DecoderTableNumber")[0]);
    }
    if (judge.contains("ColorTemperature")) {
      EXPECT_EQ(ciff.fColorTemperature, judge.at("ColorTemperature")[0]);
    }
    // The ISO is looked for among the Exif values and not with the CIFF ones, where the sizes are.
    EXPECT_EQ(described->info.fExif->fISOSpeedRatings[0], judge.at("ISO")[0]);
    // The stripped files have lost their raw data.
    if (std::string_view(name).find("stripped") == std::string_view::npos) {
      EXPECT_TRUE(ciff.fRawData.IsPresent());
    }
  }
}

TEST(FujifilmAndMinoltaFiles, GiveTheirSizesAsExifToolReadsThem) {
  SKIP_WITHOUT_SAMPLES();
  const auto raf = test::Sample("raw/fujifilm-s5pro-stripped.raf");
  const auto rafJudge = JudgeValues(raf, {"RawImageFullSize", "RawImageCropTopLeft", "RawImageCroppedSize",
                                          "JpgFromRawStart", "JpgFromRawLength", "PreviewImageStart"});
  const auto fuji = Describe(raf);
  EXPECT_EQ(fuji->info.fMagic, 0x40003u);
  const zv_raf_values& values = fuji->info.fRAF;
  // ExifTool's numbers give the sizes as width and height; the file holds height first.
  EXPECT_THAT((std::vector<double>{double(values.fRawWidth), double(values.fRawHeight)}),
              testing::ContainerEq(rafJudge.at("RawImageFullSize")));
  // The corner is compared as top before left, the order in the tag's name, while the sizes around
  // it go width before height.
  EXPECT_THAT((std::vector<double>{double(values.fCropTop), double(values.fCropLeft)}),
              testing::ContainerEq(rafJudge.at("RawImageCropTopLeft")));
  EXPECT_THAT((std::vector<double>{double(values.fCropWidth), double(values.fCropHeight)}),
              testing::ContainerEq(rafJudge.at("RawImageCroppedSize")));
  // Only the preview's presence is checked, not where it lies or how long it is.
  EXPECT_TRUE(values.fPreview.IsPresent());

  const auto mrw = test::Sample("raw/minolta-dimage-a2-header.mrw");
  const auto mrwJudge = JudgeValues(mrw, {"SensorHeight", "SensorWidth", "ImageHeight", "ImageWidth", "RawDepth",
                                          "BitDepth", "StorageMethod", "BayerPattern"});
  const auto minolta = Describe(mrw);
  EXPECT_EQ(minolta->info.fMagic, 0x40008u);
  const zv_mrw_values& prd = minolta->info.fMRW;
  EXPECT_EQ(prd.fSensorHeight, mrwJudge.at("SensorHeight")[0]);
  EXPECT_EQ(prd.fSensorWidth, mrwJudge.at("SensorWidth")[0]);
  EXPECT_EQ(prd.fImageHeight, mrwJudge.at("ImageHeight")[0]);
  EXPECT_EQ(prd.fImageWidth, mrwJudge.at("ImageWidth")[0]);
  // The names do not match at a glance: fDataSize answers to ExifTool's RawDepth and fPixelSize to
  // its BitDepth, so the two are easy to swap.
  EXPECT_EQ(prd.fDataSize, mrwJudge.at("RawDepth")[0]);
  EXPECT_EQ(prd.fPixelSize, mrwJudge.at("BitDepth")[0]);
  EXPECT_EQ(prd.fStorageMethod, mrwJudge.at("StorageMethod")[0]);
  EXPECT_EQ(prd.fBayerPattern, mrwJudge.at("BayerPattern")[0]);
}

/// The white balance as shot, as red and blue multipliers over green, of every file for which ExifTool gives
/// them (its RedBalance and BlueBalance), whole, cut or stripped: the readers record it even for a file that they
/// then refuse.
TEST(RawSamples, GiveTheWhiteBalanceAsShotThatExifToolReads) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* name;
    double red;
    double blue;
  };
  // The multipliers are written out here, and ExifTool is not run by this test. Each is a level
  // over green, so red and blue are to be compared with the inverse of the neutral.
  const Case cases[] = {
      {"canon-eos-300d-stripped.crw", 2.092604, 1.119663},
      {"canon-eos-30d.cr2", 1.961914, 1.672852},
      {"canon-eos-350d-stripped.cr2", 1.688027, 1.993255},
      {"canon-eos-700d-cut.cr2", 1.920898, 1.667969},
      {"canon-eos-m50-stripped.cr3", 1.078125, 1.74707},
      // ExifTool gives none for the S40; LibRaw's raw-identify gives its levels as shot, 2019, 1058, 1349, 1058.
      {"canon-powershot-s40-stripped.crw", 2019 / 1058.0, 1349 / 1058.0},
      // Nor for the G2, whose levels LibRaw gives as 1902, 1051, 1434, 1051.
      {"canon-powershot-g2.crw", 1902 / 1051.0, 1434 / 1051.0},
      {"contax-n-digital-header.raw", 1.3125, 1.34375},
      {"fujifilm-s5pro-stripped.raf", 1.565104, 1.341146},
      {"kodak-easyshare-p850-cut.kdc", 1.878906, 1.777344},
      {"leaf-credo-40-header.iiq", 1.30548, 1.41912},
      {"minolta-dimage-a2-header.mrw", 1.710938, 1.988281},
      // ExifTool reads none of this maker note, which runs past the cut; its tag 0x000C holds 400/256 and 472/256.
      {"nikon-coolpix-b700-cut.nrw", 1.5625, 1.84375},
      {"nikon-d2h.nef", 2.199219, 1.457031},
      {"nikon-d70-stripped.nef", 1.803774, 1.860377},
      {"panasonic-dmc-fz38-cut.rw2", 1.296578, 2.323194},
      {"panasonic-dmc-lx3-stripped.rw2", 2.1673, 1.665399},
      {"panasonic-dmc-lx7.rw2", 1.844697, 1.981061},
      {"sony-slt-a55v-cut.arw", 2.441406, 1.5625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zv_host host;
    // The balance needs no samples, so none are asked for, and stripped files are not held up by
    // the lack of them.
    host.SetNeedsImage(false);
    dng_file_stream stream(test::Sample(std::filesystem::path("raw") / c.name));
    try {
      ReadNegative(host, stream);
    } catch (const dng_exception&) {
      // Refused: what was read of the white stays on the host.
    }
    // Taken from the host because a refused file returns no negative. A reader that sets the
    // neutral only after its last check would fail here.
    const dng_vector& neutral = host.fAsShotNeutral;
    ASSERT_EQ(neutral.Count(), 3u);
    // Green over red turns the neutral back into a multiplier: a neutral of 0.5, 1, 0.8 gives 2
    // and 1.25. The tolerance is one per cent of the expected value, so about 0.021 for 2.092604.
    EXPECT_NEAR(neutral[1] / neutral[0], c.red, c.red / 100);
    EXPECT_NEAR(neutral[1] / neutral[2], c.blue, c.blue / 100);
  }
  // The D1 stores its data balanced by them, so they are its analog balance, and its neutral is grey, with or without
  // its pixels.
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "nikon-d1.nef" : "nikon-d1.nef without pixels");
    zv_host host;
    host.SetNeedsImage(pixels);
    dng_file_stream stream(test::Sample("raw/nikon-d1.nef"));
    const auto negative = ReadNegative(host, stream);
    EXPECT_EQ(host.fAsShotNeutral, dng_vector::Of({1, 1, 1}));
    // The analog balance is a gain already, so it is red over green with no inversion. The
    // tolerances of 0.02 and 0.013 are again about one per cent.
    EXPECT_NEAR(negative->AnalogBalance(0) / negative->AnalogBalance(1), 1.976563, 0.02);
    EXPECT_NEAR(negative->AnalogBalance(2) / negative->AnalogBalance(1), 1.289063, 0.013);
  }
  // The four colours of the PowerShot G1, which ExifTool does not give: LibRaw's multipliers, each colour's over the
  // brightest's, as its dcraw_emu -w renders them against unit multipliers.
  zv_host host;
  host.SetNeedsImage(false);
  dng_file_stream stream(test::Sample("raw/canon-powershot-g1.crw"));
  ReadNegative(host, stream);
  const dng_vector& neutral = host.fAsShotNeutral;
  // The sensor has four colours, so its neutral has four elements, where the files above have
  // three.
  ASSERT_EQ(neutral.Count(), 4u);
  const double libraw[] = {1.5587, 1.5195, 1, 1.0226};
  // The multipliers are relative to element 2, the brightest colour, whose own is 1, so neutral[2]
  // is on top. If neutral[2] were 1 and neutral[0] 0.64, the result of 1.5625 would lie within the
  // 0.0156 allowed around 1.5587.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(neutral[2] / neutral[i], libraw[i], libraw[i] / 100) << i;
}

/// Every camera file names its camera, whether it opens or not; the whole files of makes with a reader open, and the
/// others are refused cleanly.
TEST(RawSamples, NameTheirCameraAndOpenOrAreRefusedCleanly) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* name;
    // The name that the engine is to give, which need not be the one in the file's name: the
    // FZ38's file is expected as a DMC-FZ35.
    const char* camera;
    // Checked on both ways out of the read, so a file that opens against expectation fails the
    // test just as one that is wrongly refused does.
    bool opens;
  };
  const Case cases[] = {
      {"canon-eos-30d.cr2", "Canon EOS 30D", true},
      {"canon-eos-350d-stripped.cr2", "Canon EOS 350D", false},
      {"canon-eos-700d-cut.cr2", "Canon EOS 700D", false},
      {"canon-eos-70d-cut.cr2", "Canon EOS 70D", false},
      {"canon-eos-300d-stripped.crw", "Canon EOS 300D", false},
      {"canon-eos-d30.crw", "Canon EOS D30", true},
      {"canon-eos-m50-stripped.cr3", "Canon EOS M50", false},
      {"canon-eos-r6-pruned.cr3", "Canon EOS R6", false},
      {"canon-powershot-g1.crw", "Canon PowerShot G1", true},
      {"canon-powershot-g2.crw", "Canon PowerShot G2", true},
      {"canon-powershot-s40-stripped.crw", "Canon PowerShot S40", false},
      {"contax-n-digital-header.raw", "Contax N Digital", false},
      {"nikon-d2h.nef", "Nikon D2H", true},
      {"nikon-d70-stripped.nef", "Nikon D70", false},
      {"nikon-coolpix-b700-cut.nrw", "Nikon Coolpix B700", false},
      {"panasonic-dmc-lx3-stripped.rw2", "Panasonic DMC-LX3", false},
      {"panasonic-dmc-fz38-cut.rw2", "Panasonic DMC-FZ35", false},
      {"sony-ilce-7m3-cut.arw", "Sony ILCE-7M3", false},
      {"sony-slt-a55v-cut.arw", "Sony SLT-A55V", false},
      {"leaf-credo-40-header.iiq", "Leaf Credo 40", false},
      {"kodak-easyshare-p850-cut.kdc", "Kodak P850", false},
      // Only its size tells what it is: it has no header to name the camera.
      {"kodak-easyshare-c330.raw", "", false},
      {"fujifilm-s5pro-stripped.raf", "Fujifilm FinePix S5Pro", false},
      {"minolta-dimage-a2-header.mrw", "Konica Minolta DiMAGE A2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zv_host host;
    dng_file_stream stream(test::Sample(std::filesystem::path("raw") / c.name));
    try {
      const auto negative = ReadNegative(host, stream);
      EXPECT_TRUE(c.opens);
      EXPECT_EQ(negative->ModelName().Str(), c.camera);
      // The model's name is all that is set; a local name must stay empty.
      EXPECT_EQ(negative->LocalName().Str(), "");
    } catch (const dng_exception& error) {
      EXPECT_FALSE(c.opens) << error.what();
      // These four codes are what a clean refusal means here. Any other code fails this line, and
      // an exception of another type passes the catch by and fails the test.
      EXPECT_THAT(error.ErrorCode(), testing::AnyOf(kErrorUnsupportedRawFormat, kErrorBadFormat, kErrorEndOfFile,
                                                    kErrorUnsupportedColorMode));
    }
    // Asked of the host and after the try, so that it holds for opened and refused files alike.
    // The reader must therefore record the name before anything can make it give up.
    EXPECT_EQ(host.fCameraName, c.camera);
  }
}

/// A cut Sony file, padded with zeros to the end of its raw data as its directories give it, is read as far as its
/// directories go: the crop that its camera's JPEG has and the balance of its shot. Cut, it is damaged.
TEST(RawSamples, ASonyFilePaddedToItsLengthIsAcceptedAndCutIsDamaged) {
  SKIP_WITHOUT_SAMPLES();
  const auto path = test::Sample("raw/sony-slt-a55v-cut.arw");
  // Read from the cut file, whose directories are still there and tell where the raw data would
  // have ended.
  const auto judge = JudgeValues(path, {"StripOffsets", "StripByteCounts", "RedBalance", "BlueBalance"});
  const test::Bytes cut = test::ReadFile(path);
  test::Bytes padded = cut;
  // Offset plus byte count is the end of the raw data: an offset of 1000 and a count of 500 would
  // give 1500 bytes, and resize fills the new ones with zeros. Only the first number of each tag
  // is used, so this holds for raw data in a single strip.
  padded.resize(size_t(judge.at("StripOffsets")[0] + judge.at("StripByteCounts")[0]));
  // The first pass shows that the description is accepted, the second that the samples are read
  // through the padding without an error.
  for (const bool pixels : {false, true}) {
    SCOPED_TRACE(pixels ? "pixels" : "description");
    zv_host host;
    host.SetNeedsImage(pixels);
    dng_stream stream(padded);
    const auto negative = ReadNegative(host, stream);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->ModelName().Str(), "Sony SLT-A55V");
    // The camera's JPEG is 4912 x 3264.
    EXPECT_EQ(negative->DefaultCropArea(), dng_rect(8, 8, 8 + 3264, 8 + 4912));
    const dng_vector& neutral = host.fAsShotNeutral;
    ASSERT_EQ(neutral.Count(), 3u);
    // ExifTool's numbers come from the same file here, so the tolerance is far closer than the one
    // per cent used for the written table.
    EXPECT_NEAR(neutral[1] / neutral[0], judge.at("RedBalance")[0], 1e-6);
    EXPECT_NEAR(neutral[1] / neutral[2], judge.at("BlueBalance")[0], 1e-6);
  }
  zv_host host;
  dng_stream stream(cut);
  // Either code will do, as the damage may show as a size that does not fit or as a read past the
  // end. The negative itself is of no interest, hence the cast to void.
  EXPECT_THAT(test::RaisedCode([&] { (void)ReadNegative(host, stream); }),
              testing::AnyOf(kErrorBadFormat, kErrorEndOfFile));
}

}  // namespace

namespace {

/// The GoPro files are DNGs whose tiles are VC-5 coded, which the engine does not decode: they are refused with the
/// camera named.
TEST(RawSamples, RefuseVC5TilesByName) {
  SKIP_WITHOUT_SAMPLES();
  const std::pair<const char*, const char*> cases[] = {{"gopro-hero6.gpr", "GoPro HERO6 Black"},
                                                       {"gopro-hero7.gpr", "GoPro HERO7 Black"}};
  for (const auto& [name, camera] : cases) {
    SCOPED_TRACE(name);
    zv_host host;
    dng_file_stream stream(test::Sample(std::filesystem::path("raw") / name));
    try {
      ReadNegative(host, stream);
      // Reached only when the read returned. ADD_FAILURE does not end the test, so the camera's
      // name and the other file are still checked.
      ADD_FAILURE() << "opened";
    } catch (const dng_exception& error) {
      EXPECT_EQ(error.ErrorCode(), kErrorUnsupportedCompression);
      // The code alone could stand for any compression that is not supported; the text shows that
      // this one was recognised.
      EXPECT_THAT(error.what(), testing::HasSubstr("VC-5 compression is not supported"));
    }
    // The name must be on the host even though the read threw, so it has to be set before the
    // tiles are refused.
    EXPECT_EQ(host.fCameraName, camera);
  }
}

}  // namespace
