/*
 * Builds Sony raw files in memory, reads them back and compares samples, levels, crops and
 * profiles with the values that went in. Many tests use test::ReadRaw, whose callback can alter
 * the parsed description before the reader gets it; those that need the description afterwards use
 * Open, which keeps it beside the negative. For several layouts LibRaw decodes the same bytes as a
 * second judge. Where only the description matters, the file is made without raw data and the host
 * is told that no image is needed. Some tests stop after parsing and look at the shared values
 * alone.
 */
#include "raw/sony/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/signatures.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/sony_bodies.h"
#include "support/arw_files.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

using namespace camera;

/// A host that wants the description of a picture, and not its pixels.
zv_host& DescriptionHost() {
  // One host serves every caller for the life of the process, so a flag changed on it elsewhere
  // would carry over into later tests. The image flag alone is set again on each call.
  static zv_host host;
  host.SetNeedsImage(false);
  return host;
}

// Passed to test::ReadRaw where the parsed description is to reach the reader untouched.
void NoChange(zv_info&) {}

// Brings the scene into the range of twelve-bit data by dropping the two low bits: a sample of
// 16000 becomes 4000, below the white level of 4095.
std::vector<uint16_t> Quarter(std::vector<uint16_t> samples) {
  for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample >> 2);
  return samples;
}

// The expected crops are written as dng_rect(top, left, bottom, right), so a picture 2816 wide and
// 1872 high reads (0, 0, 1872, 2816).
dng_rect CropOf(const zv_negative& negative) { return negative.DefaultCropArea(); }

/// LibRaw's samples of the mosaic's rows. Of column-coded data it keeps the values after each run of a column, which
/// the cameras write and our decoder drops, as eight more rows.
std::vector<uint16_t> JudgedRows(const test::Bytes& file, const test::Mosaic& mosaic) {
  test::JudgedRaw judged = test::LibRawSamples(file);
  // An empty result cannot equal the mosaic's samples, so another width or too few rows fail the
  // caller's comparison instead of shifting it.
  if (judged.fWidth != mosaic.fWidth || judged.fHeight < mosaic.fHeight) return {};
  // The samples lie row by row, so shortening the vector takes whole rows off the end and leaves
  // the others in place.
  judged.fSamples.resize(size_t{mosaic.fWidth} * mosaic.fHeight);
  return judged.fSamples;
}

/// A file read by one reader, with the description that it was read from.
struct Opened {
  // Members are destroyed in reverse order, so the host, declared first, outlives the negative
  // that the reader made with it.
  zv_host fHost;
  zv_info fInfo;
  std::unique_ptr<zv_negative> fNegative;
};

// Runs the steps by hand in the order that they need: parse, post-parse, then the reader, with the
// image flag set before all three. fNegative is null where the reader declines the file, and an
// exception passes on to the caller. The result is held by pointer, so the host and the
// description keep their addresses when it is returned.
std::unique_ptr<Opened> Open(const test::Bytes& file, test::RawReader reader, bool pixels = true) {
  auto opened = std::make_unique<Opened>();
  opened->fHost.SetNeedsImage(pixels);
  dng_stream stream(file);
  opened->fInfo.Parse(opened->fHost, stream);
  opened->fInfo.PostParse(opened->fHost);
  opened->fNegative = reader(opened->fHost, stream, opened->fInfo);
  return opened;
}

TEST(ReadSonyBuiltModel, DecodesEachKindOfRawDataAsLibRawDoes) {
  struct Case {
    const char* fName;
    uint32_t fType;
    std::array<uint16_t, 8> fCurve;
    uint32_t fWhite;
    double fBlack;
    bool fKneesOnly = false;
  };
  // Knees as the cameras write them, with the steps between the curve's pieces continuous.
  const std::array<uint16_t, 8> knees = {8000, 10400, 12900, 14100, 4000, 7200, 10050, 12075};
  const Case cases[] = {
      {"sixteen-bit words", 0, test::kSonyFlatCurve, 16300, 512},
      {"packed twelve-bit", 1, test::kSonyFlatCurve, 4095, 128},
      {"compressed, flat curve", 2, test::kSonyFlatCurve, 16300, 512},
      {"compressed, camera's curve", 2, knees, 16300, 512},
      {"compressed, the curve's knees alone", 2, knees, 16300, 512, true},
  };
  const test::Mosaic scene = test::SceneMosaic(2816, 1872, 16000);  // The ILCE-7S in its crop mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    test::ArwOptions options;
    options.fRawFileType = c.fType;
    options.fCurve = c.fCurve;
    options.fKneesOnly = c.fKneesOnly;
    test::Mosaic mosaic = scene;
    if (c.fType == 1) mosaic.fSamples = Quarter(mosaic.fSamples);
    const test::ArwFile file = test::MakeARW(mosaic, options);
    const auto read = test::ReadRaw(file.fBytes, ReadSonyBuiltModel, NoChange);
    ASSERT_TRUE(read.fNegative);
    // Compared with the samples that MakeARW hands back and not with the scene, because Sony's
    // compressed layout is lossy and need not return the scene exactly.
    EXPECT_TRUE(read.fSamples == file.fSamples.fSamples);
    const test::JudgedRaw judged = test::LibRawSamples(file.fBytes);
    EXPECT_TRUE(judged.fSamples == file.fSamples.fSamples);

    const zv_negative& negative = *read.fNegative;
    EXPECT_EQ(negative.Metadata().SourceMIME(), "image/x-sony-arw");
    EXPECT_EQ(negative.WhiteLevel(), c.fWhite);
    EXPECT_DOUBLE_EQ(negative.GetLinearizationInfo()->fBlackLevel[0][0][0], c.fBlack);
    EXPECT_EQ(CropOf(negative), dng_rect(0, 0, 1872, 2816));
  }
}

TEST(ReadSonyBuiltModel, TakesLevelsBalanceAndCropFromTheEncipheredDirectory) {
  const test::Mosaic mosaic = test::SceneMosaic(2816, 1872, 16000);
  // The levels of an SLT-A55V's shot; the older bodies write them green first.
  for (const bool greenFirst : {false, true}) {
    SCOPED_TRACE(greenFirst ? "0x7303" : "0x7313");
    test::ArwOptions options;
    options.fRawFileType = 0;
    // Four different levels show whether each one lands in its own place of the two-by-two
    // pattern.
    options.fBlacks = {510, 511, 512, 513};
    // The two greens average (1000 + 1048) / 2 = 1024, the numerator of the neutral values checked
    // below: 1024 / 2500 = 0.4096 for red and 1024 / 1600 = 0.64 for blue. Both stored orders must
    // come to the same result.
    options.fWhiteBalance = {2500, 1000, 1048, 1600};
    options.fGreenFirstBalance = greenFirst;
    options.fSensorCrop = {24, 12, 2792, 1860};
    const test::ArwFile file = test::MakeARW(mosaic, options);
    // The neutral is looked up in the description after the reader has run, so the file goes
    // through Open, which keeps the two together.
    const auto opened = Open(file.fBytes, ReadSonyBuiltModel);
    ASSERT_TRUE(opened->fNegative);
    const zv_negative& negative = *opened->fNegative;
    // The sensor crop is given as left, top, right, bottom, so {24, 12, 2792, 1860} turns into top
    // 12, left 24, bottom 1860, right 2792.
    EXPECT_EQ(CropOf(negative), dng_rect(12, 24, 1860, 2792));
    const auto& blacks = negative.GetLinearizationInfo()->fBlackLevel;
    // The indices are row, column and plane, so 511 belongs to the second column of the first row.
    EXPECT_EQ(blacks[0][0][0], 510);
    EXPECT_EQ(blacks[0][1][0], 511);
    EXPECT_EQ(blacks[1][0][0], 512);
    EXPECT_EQ(blacks[1][1][0], 513);
    const dng_vector& neutral = opened->fInfo.Shared().fAsShotNeutral;
    ASSERT_EQ(neutral.Count(), 3u);
    EXPECT_NEAR(neutral[0], 1024.0 / 2500, 1e-9);
    EXPECT_NEAR(neutral[2], 1024.0 / 1600, 1e-9);
  }
}

TEST(ReadSonyBuiltModel, DecodesColumnCodedDataOfTheEarlyModels) {
  const test::Mosaic mosaic = test::SceneMosaic(3880, 2600, 4095);  // The DSLR-A200.
  test::ArwOptions options;
  options.fModel = "DSLR-A200";
  options.fRawFileType = 3;
  options.fBlacks = {128, 129, 130, 131};
  const test::ArwFile file = test::MakeARW(mosaic, options);
  const auto read = test::ReadRaw(file.fBytes, ReadSonyBuiltModel, NoChange);
  ASSERT_TRUE(read.fNegative);
  const zv_negative& negative = *read.fNegative;
  // The first and last columns lie outside the raw area.
  ASSERT_EQ(negative.Stage1Image()->Width(), 3878u);
  std::vector<uint16_t> inner;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    // Leaves out columns 0 and 3879 of each row, and 3880 - 2 gives the 3878 columns asserted
    // above.
    for (uint32_t column = 1; column + 1 < mosaic.fWidth; ++column) inner.push_back(mosaic.At(row, column));
  }
  EXPECT_TRUE(read.fSamples == inner);
  // LibRaw is held to the full mosaic, since it keeps the two edge columns that the reader leaves
  // out.
  EXPECT_TRUE(JudgedRows(file.fBytes, mosaic) == mosaic.fSamples);
  EXPECT_EQ(negative.WhiteLevel(), 4095u);
  // Phase 0: the blacks swap within each row.
  const auto& blacks = negative.GetLinearizationInfo()->fBlackLevel;
  // With column 0 gone, the second column of the pattern comes first. The levels {128, 129, 130,
  // 131} therefore read 129, 128 in the first row and 131, 130 in the second.
  EXPECT_EQ(blacks[0][0][0], 129);
  EXPECT_EQ(blacks[0][1][0], 128);
  EXPECT_EQ(blacks[1][0][0], 131);
  EXPECT_EQ(CropOf(negative), dng_rect(4, 3, 4 + 2592, 3 + 3872));
}

TEST(ReadSonyBuiltModel, RecognisesOnlyItsFilesAndRefusesBadData) {
  const test::Mosaic small = test::SceneMosaic(2816, 1872, 4000);
  // The mosaic stays the same from case to case, so only the options differ. A file that the
  // reader declines gives a null negative, while one that it finds damaged raises an error; the
  // cases below keep these two outcomes apart.
  const auto readWith = [&](const test::ArwOptions& options, zv_host* host = nullptr) {
    return test::ReadRaw(test::MakeARW(small, options).fBytes, ReadSonyBuiltModel, NoChange, host).fNegative;
  };
  test::ArwOptions options;
  options.fRawFileType = 0;
  // The unaltered file has to be read first, or the refusals below would not show that the changed
  // option is their cause.
  EXPECT_TRUE(readWith(options));

  test::ArwOptions otherFormat = options;
  // This file is declined quietly, with no error, which leaves another reader free to take it.
  otherFormat.fFormat = 2;
  EXPECT_FALSE(readWith(otherFormat));
  // A known camera's file is damaged where its raw data are of another camera's size, or its sensor crop leaves them.
  test::ArwOptions otherSize = options;
  otherSize.fModel = "ILCE-7M3";
  EXPECT_RAISES(kErrorBadFormat, readWith(otherSize));
  test::ArwOptions outside = options;
  // The right edge of 2817 lies a single column past the raw width of 2816, the smallest overrun
  // there can be.
  outside.fSensorCrop = {0, 0, 2817, 1872};
  EXPECT_RAISES(kErrorBadFormat, readWith(outside));
  // Without metadata or pixels the crop is not needed.
  zv_host bare;
  // With both flags cleared, the very options that raised an error above have to be accepted.
  bare.SetNeedsImage(false);
  bare.SetNeedsMetadata(false);
  EXPECT_TRUE(readWith(outside, &bare));

  test::ArwOptions unknown = options;
  unknown.fRawFileType = 5;
  EXPECT_RAISES(kErrorBadFormat, readWith(unknown));
  // Column-coded data have a fixed size, which this camera's is not.
  test::ArwOptions columns = options;
  columns.fRawFileType = 3;
  EXPECT_RAISES(kErrorBadFormat, readWith(columns));
  // Raw data cut short.
  test::Bytes cut = test::MakeARW(small, options).fBytes;
  cut.resize(cut.size() / 2);
  // The test asks only that some error is raised and does not fix which one, so a change in where
  // the decoder notices the missing data does not fail it.
  EXPECT_NE(test::RaisedCode([&] { (void)test::ReadRaw(cut, ReadSonyBuiltModel, NoChange); }), kErrorNone);
}

TEST(ReadSonyBuiltModel, SetsTheCropsOfEachKindOfModel) {
  struct Case {
    const char* fModel;
    uint32_t fWidth;
    uint32_t fHeight;
    // The picture's own size, which decides the shape of the crop; the two fields above give the
    // size of the raw data.
    uint32_t fPixelWidth;
    uint32_t fPixelHeight;
    std::array<uint16_t, 4> fSensorCrop;
    dng_rect fCrop;
    bool fUserCrop;
  };
  // The DSLR-A700 gets 2400 rows for a pixel height of 2404 and all 2848 for 2409, so its limit
  // lies between the two. The smaller crop is centred in the larger: 4 + (2848 - 2400) / 2 = 228.
  // The NEX-5 does the same within its sensor crop of 3056 rows: 8 + (3056 - 2576) / 2 = 248.
  const Case cases[] = {
      {"DSLR-A700", 4288, 2856, 4272, 2404, {}, dng_rect(228, 4, 228 + 2400, 4 + 4272), false},
      {"DSLR-A700", 4288, 2856, 4272, 2409, {}, dng_rect(4, 4, 4 + 2848, 4 + 4272), false},
      // The NEX-5 in 16:9: the sensor crop's middle rows.
      {"NEX-5", 4608, 3072, 4592, 2576, {8, 8, 4600, 3064}, dng_rect(248, 8, 248 + 2576, 4600), false},
      {"NEX-5", 4608, 3072, 4592, 3056, {8, 8, 4600, 3064}, dng_rect(8, 8, 3064, 4600), false},
      // The ILCE-7RM3 in 16:9: the whole crop, and a user crop of the picture's shape.
      {"ILCE-7RM3", 8000, 5320, 7952, 4472, {8, 8, 7960, 5312}, dng_rect(8, 8, 5312, 7960), true},
      {"ILCE-7RM3", 8000, 5320, 7952, 5304, {8, 8, 7960, 5312}, dng_rect(8, 8, 5312, 7960), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fModel << " " << c.fPixelHeight);
    test::ArwOptions options;
    options.fModel = c.fModel;
    options.fWithoutData = true;
    options.fSensorCrop = c.fSensorCrop;
    options.fPixelWidth = c.fPixelWidth;
    options.fPixelHeight = c.fPixelHeight;
    // Only the size counts here: the sample list stays empty because the file is made without raw
    // data.
    const test::Mosaic mosaic{c.fWidth, c.fHeight, {}};
    const auto read =
        test::ReadRaw(test::MakeARW(mosaic, options).fBytes, ReadSonyBuiltModel, NoChange, &DescriptionHost());
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(CropOf(*read.fNegative), c.fCrop);
    const dng_urational bottom = read.fNegative->DefaultUserCropB();
    // The user crop's edges are fractions of the default crop, so bottom minus top is the share of
    // rows kept, here about 0.843. Comparing the difference leaves the rounding of either edge
    // within the tolerance.
    if (c.fUserCrop) {
      // 4472 of 5304 rows, centred.
      EXPECT_NEAR(bottom.As_real64() - read.fNegative->DefaultUserCropT().As_real64(), 4472.0 / 5304, 1e-6);
    } else {
      // Without a user crop the bottom edge stands at the full height, which is exactly 1.
      EXPECT_EQ(bottom.As_real64(), 1);
    }
  }
}

TEST(ReadSonyBuiltModel, CalibratesWithinItsRangeOnly) {
  // The ILCE-7S: U = 2.44140625, S = 1.67578125.
  const test::Bytes file = test::MakeARW(test::SceneMosaic(2816, 1872, 4000), {.fRawFileType = 0}).fBytes;
  // Divides the model's reference values by u and s, so that the reader, which compares the
  // reference with the file's values, should arrive at u and s again. For u = 1.2 the callback
  // stores 2.44140625 / 1.2, about 2.0345, and the matrix is expected to start with 1.2. An empty
  // matrix comes back both when no calibration was set and when the file was not read.
  const auto calibration = [&](double u, double s) {
    const auto read = test::ReadRaw(file, ReadSonyBuiltModel, [&](zv_info& info) {
      test::SharedOf(info).fSony.fCalibration = {2.44140625 / u, 1.67578125 / s};
    });
    return read.fNegative ? read.fNegative->CameraCalibration1() : dng_matrix();
  };
  const dng_matrix within = calibration(1.2, 0.9);
  // Without this stop the lines below would index into an empty matrix.
  ASSERT_FALSE(within.IsEmpty());
  EXPECT_NEAR(within[0][0], 1.2, 1e-9);
  EXPECT_NEAR(within[1][1], 1, 1e-9);
  EXPECT_NEAR(within[2][2], 0.9, 1e-9);
  // One factor at a time leaves its range while the other stays at 1, so either of them alone is
  // enough to leave the calibration unset.
  EXPECT_TRUE(calibration(1.3, 1).IsEmpty());
  EXPECT_TRUE(calibration(1, 0.7).IsEmpty());
}

TEST(ReadSonyBuiltModel, AdjustsBaselineExposureByTheExposureWord) {
  struct Case {
    uint32_t fExposureWord;
    double fChange;
  };
  // The change is log2(word / 128): 64 gives log2(0.5) = -1, and 255 gives about 0.994. Zero has
  // no logarithm, and a fixed change of -5 is expected for it.
  const Case cases[] = {{128, 0}, {64, -1}, {0, -5}, {255, std::log2(255.0 / 128)}};
  const test::Mosaic mosaic{8000, 5320, {}};
  test::ArwOptions options;
  options.fModel = "ILCE-7RM3";
  options.fWithoutData = true;
  options.fSensorCrop = {8, 8, 7960, 5312};
  // Measured at the word 128, where the change is 0, so that the cases test the change alone and
  // do not depend on the model's own baseline.
  double base = 0;
  {
    const auto read = test::ReadRaw(
        test::MakeARW(mosaic, options).fBytes, ReadSonyBuiltModel,
        [](zv_info& info) { test::SharedOf(info).fSony.fExposureWord = 128; }, &DescriptionHost());
    ASSERT_TRUE(read.fNegative);
    base = read.fNegative->BaselineExposure();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fExposureWord);
    const auto read = test::ReadRaw(
        test::MakeARW(mosaic, options).fBytes, ReadSonyBuiltModel,
        [&](zv_info& info) { test::SharedOf(info).fSony.fExposureWord = c.fExposureWord; }, &DescriptionHost());
    ASSERT_TRUE(read.fNegative);
    EXPECT_NEAR(read.fNegative->BaselineExposure(), base + c.fChange, 0.01);
  }
}

/// The body that the built-model reader opens a file of `size` raw pixels as, with the model and the model id given,
/// or why it refuses the file.
std::string OpenedBody(const SonySize& size, const char* model, uint16_t modelId) {
  test::ArwOptions options;
  options.fModel = model;
  options.fModelId = modelId;
  options.fWithoutData = true;
  try {
    const auto opened =
        Open(test::MakeARW({size.fWidth, size.fHeight, {}}, options).fBytes, ReadSonyBuiltModel, /*pixels=*/false);
    return opened->fNegative ? opened->fNegative->ModelName().Str() : "not read";
  } catch (const dng_exception& error) {
    // Handing the error back as text makes a failed comparison print why the file was refused, and
    // lets the remaining cases run.
    return error.what();
  }
}

TEST(ReadSonyBuiltModel, KnowsTheBodyByTheModelIdOfItsMakerNote) {
  struct Case {
    const char* fModel;  ///< As the camera names itself.
    uint16_t fModelId;
    uint32_t fCode;
  };
  // One body of each family, named as its camera names it and as the NEX-3: the id decides.
  const Case bodies[] = {{"DSLR-A700", 258, kSonyDSLRA700},
                         {"SLT-A77V", 287, kSonySLTA77},
                         {"NEX-5N", 288, kSonyNEX5N},
                         {"ILCE-7M3", 363, kSonyILCE7M3},
                         {"DSC-RX100M3", 317, kSonyDSCRX100M3}};
  for (const Case& c : bodies) {
    // The result is dereferenced unchecked, so a body added to the list must have an entry in the
    // body table, and that entry must have a raw size.
    const zv_sony_body& body = *FindSonyBody(c.fCode);
    for (const char* model : {c.fModel, "NEX-3"}) {
      SCOPED_TRACE(testing::Message() << c.fModelId << " in a file named " << model);
      // The file has the raw size of the body that the id stands for. The reader raises an error
      // for a known camera with data of another size, so picking the body by the name NEX-3 would
      // show up here as well as in the model name.
      EXPECT_EQ(OpenedBody(*body.fRawSize, model, c.fModelId), UniqueCameraModelName(c.fCode));
    }
  }
  // Where the id names none of the tables' bodies, the names decide: the ILCE-7RM3A's id in a file named as the
  // ILCE-7RM3, and the one id of the DSLR-A380 and A390.
  const Case byNames[] = {{"ILCE-7RM3", 386, kSonyILCE7RM3}, {"DSLR-A390", 263, kSonyDSLRA390}};
  for (const Case& c : byNames) {
    SCOPED_TRACE(c.fModel);
    EXPECT_EQ(OpenedBody(*FindSonyBody(c.fCode)->fRawSize, c.fModel, c.fModelId), UniqueCameraModelName(c.fCode));
  }
}

/// Every model id of the maker notes' list, as ExifTool names them, gives its body in a file named as another: one id
/// that two bodies share, or that names a body of none of ours, leaves the choice to the file's names.
TEST(SonyModelIds, GiveTheirBodiesOverTheFilesNames) {
  struct Case {
    uint16_t fModelId;
    uint32_t fCode;
  };
  // Several ids may lead to one body: 257 and 262 both give the DSLR-A900, 269 and 270 both the
  // DSLR-A850. kNoCameraCode marks the ids that decide nothing, for which the code of the file's
  // name is expected.
  const Case cases[] = {
      {2, kSonyDSCR1},        {256, kSonyDSLRA100},   {257, kSonyDSLRA900},  {258, kSonyDSLRA700},
      {259, kSonyDSLRA200},   {260, kSonyDSLRA350},   {261, kSonyDSLRA300},  {262, kSonyDSLRA900},
      {263, kNoCameraCode},   {264, kSonyDSLRA330},   {265, kSonyDSLRA230},  {266, kSonyDSLRA290},
      {269, kSonyDSLRA850},   {270, kSonyDSLRA850},   {273, kSonyDSLRA550},  {274, kSonyDSLRA500},
      {275, kSonyDSLRA450},   {278, kSonyNEX5},       {279, kSonyNEX3},      {280, kSonySLTA33},
      {281, kSonySLTA55V},    {282, kSonyDSLRA560},   {283, kSonyDSLRA580},  {284, kSonyNEXC3},
      {285, kSonySLTA35},     {286, kSonySLTA65},     {287, kSonySLTA77},    {288, kSonyNEX5N},
      {289, kSonyNEX7},       {290, kSonyNEXVG20},    {291, kSonySLTA37},    {292, kSonySLTA57},
      {293, kSonyNEXF3},      {294, kSonySLTA99V},    {295, kSonyNEX6},      {296, kSonyNEX5R},
      {297, kSonyDSCRX100},   {298, kSonyDSCRX1},     {299, kSonyNEXVG900},  {300, kSonyNEXVG30},
      {302, kNoCameraCode},   {303, kSonySLTA58},     {305, kSonyNEX3N},     {306, kSonyILCE7},
      {307, kSonyNEX5T},      {308, kSonyDSCRX100M2}, {309, kSonyDSCRX10},   {310, kSonyDSCRX1R},
      {311, kSonyILCE7R},     {312, kSonyILCE6000},   {313, kSonyILCE5000},  {317, kSonyDSCRX100M3},
      {318, kSonyILCE7S},     {319, kSonyILCA77M2},   {339, kSonyILCE5100},  {340, kSonyILCE7M2},
      {341, kSonyDSCRX100M4}, {342, kSonyDSCRX10M2},  {344, kSonyDSCRX1RM2}, {346, kSonyILCEQX1},
      {347, kSonyILCE7RM2},   {350, kSonyILCE7SM2},   {353, kSonyILCA68},    {354, kSonyILCA99M2},
      {355, kSonyDSCRX10M3},  {356, kSonyDSCRX100M5}, {357, kSonyILCE6300},  {358, kSonyILCE9},
      {360, kSonyILCE6500},   {362, kSonyILCE7RM3},   {363, kSonyILCE7M3},   {364, kSonyDSCRX0},
      {365, kSonyDSCRX10M4},  {366, kNoCameraCode},   {367, kNoCameraCode},  {369, kNoCameraCode},
      {371, kNoCameraCode},   {372, kNoCameraCode},   {374, kNoCameraCode},  {375, kNoCameraCode},
      {376, kNoCameraCode},   {378, kNoCameraCode},   {379, kNoCameraCode},  {380, kNoCameraCode},
      {381, kNoCameraCode},   {382, kNoCameraCode},   {383, kNoCameraCode},  {384, kNoCameraCode},
      {385, kNoCameraCode},   {386, kNoCameraCode},   {387, kNoCameraCode},  {388, kNoCameraCode},
      {389, kNoCameraCode},   {390, kNoCameraCode},   {391, kNoCameraCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fModelId);
    // The file's names give another body, or the body itself where the id names none.
    const char* model = c.fCode == kSonyNEX7 ? "ILCE-7" : "NEX-7";
    // The false name is NEX-7 except where the NEX-7 is itself the expected body. There it is
    // ILCE-7, since otherwise the name alone would give the right answer and the test would prove
    // nothing about the id. This value must match the name chosen above.
    const uint32_t named = c.fCode == kSonyNEX7 ? kSonyILCE7 : kSonyNEX7;
    test::ArwOptions options;
    options.fModel = model;
    options.fModelId = c.fModelId;
    options.fWithoutData = true;
    // A mosaic of 16 by 8 is enough for every body, because the test ends after PostParse and no
    // reader gets to compare the size with the camera's.
    const test::Bytes file = test::MakeARW({16, 8, {}}, options).fBytes;
    zv_host host;
    dng_stream stream(file);
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    EXPECT_EQ(test::SharedOf(info).fCameraCode, c.fCode == kNoCameraCode ? named : c.fCode);
  }
}

/// Each sample padded to the length that its directories give, as it is and with its model renamed as another body.
TEST(SonySamples, GiveTheirBodiesByTheirModelIds) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* fName;
    uint64_t fLength;
    std::string_view fModel;
    std::string_view fOther;  ///< Of the same length.
    uint32_t fModelId;
    uint32_t fCode;
  };
  const Case cases[] = {
      {"sony-slt-a55v-cut.arw", 17474560, "SLT-A55V", std::string_view("SLT-A33\0", 8), 281, kSonySLTA55V},
      {"sony-ilce-7m3-cut.arw", 527447, "ILCE-7M3", "ILCE-7M2", 363, kSonyILCE7M3},
  };
  for (const Case& c : cases) {
    test::Bytes bytes = test::ReadFile(test::Sample(std::filesystem::path("raw") / c.fName));
    // The bytes added at the end are zeros. They stand in place of the data cut from the sample,
    // so that the offsets and lengths in its directories stay within the file.
    bytes.resize(c.fLength);
    for (const bool renamed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.fName << (renamed ? " renamed" : ""));
      if (renamed) {
        // Each pass searches again from the start and ends when nothing is found. This comes to a
        // stop because fOther does not contain fModel, so every replacement leaves one occurrence
        // fewer.
        for (auto at = std::ranges::search(bytes, c.fModel).begin(); at != bytes.end();
             at = std::ranges::search(bytes, c.fModel).begin()) {
          // Overwrites in place, which needs names of equal length, or offsets in the file would
          // no longer fit. SLT-A33 is one letter shorter than SLT-A55V, so its view takes in a
          // closing NUL to make eight bytes.
          std::ranges::copy(c.fOther, at);
        }
      }
      zv_info info;
      dng_stream stream(bytes);
      // Parse alone has to settle the model id and the camera code, as PostParse is not called
      // here.
      info.Parse(DescriptionHost(), stream);
      // The names alone give the body only as the camera wrote them.
      ASSERT_TRUE(info.fExif);
      // Compares two truth values: the name must give the body in the file as it was written, and
      // must fail to do so once it is renamed.
      EXPECT_EQ(NormalizeCameraName(*info.fExif) == c.fCode, !renamed);
      EXPECT_EQ(info.Shared().fSony.fModelId, c.fModelId);
      EXPECT_EQ(info.Shared().fCameraCode, c.fCode);
    }
  }
}

// The column decoder is judged by LibRaw in the test of raw file type 3; it does not take this container.
TEST(ReadModelCodeTIFFRaw, DecodesTheColumnsAfterMinoltasBlocks) {
  const test::Mosaic mosaic = test::SceneMosaic(3880, 2600, 4095, 3);
  // The balance stands as red, green, green, blue, and the neutral is green over the colour: 256 /
  // 512 = 0.5 for red and 256 / 384, about 0.667, for blue.
  const test::Bytes file = test::MakeARW1(mosaic, {512, 256, 256, 384});
  const auto read = test::ReadRaw(file, ReadModelCodeTIFFRaw, NoChange);
  ASSERT_TRUE(read.fNegative);
  // The whole mosaic comes back here, edge columns included, unlike raw file type 3, where the
  // reader leaves out the first and the last column.
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
  const zv_negative& negative = *read.fNegative;
  EXPECT_EQ(negative.WhiteLevel(), 4095u);
  EXPECT_EQ(CropOf(negative), dng_rect(4, 4, 4 + 2592, 4 + 3872));
  const auto opened = Open(file, ReadModelCodeTIFFRaw);
  const dng_vector& neutral = opened->fInfo.Shared().fAsShotNeutral;
  ASSERT_EQ(neutral.Count(), 3u);
  // Taken relative to green, so the check holds however the neutral is scaled.
  EXPECT_NEAR(neutral[0] / neutral[1], 0.5, 1e-9);
  EXPECT_NEAR(neutral[2] / neutral[1], 256.0 / 384, 1e-9);
  // Without the blocks' version it is another reader's file.
  test::Bytes other = file;
  const auto version = std::search(other.begin(), other.end(), std::begin("2187"), std::begin("2187") + 4);
  ASSERT_NE(version, other.end());
  *version = '3';
  // Changing the first digit turns 2187 into 3187, and the reader then declines the file without
  // raising an error.
  EXPECT_FALSE(test::ReadRaw(other, ReadModelCodeTIFFRaw, NoChange).fNegative);
}

}  // namespace

namespace {

TEST(ReadSony, ReadsTheBigEndianWordsOfTheDSCR1) {
  test::Mosaic mosaic = test::SceneMosaic(3984, 2608, 16000, 5);
  // The masked columns hold the black level.
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    // The remainder runs evenly through 0 to 4, so columns 3927 to 3967 hold 126 to 130 with a
    // mean of almost exactly 128. That is the black level checked below, within 0.05.
    for (uint32_t column = 3927; column < 3968; ++column) {
      mosaic.fSamples[size_t{row} * mosaic.fWidth + column] = static_cast<uint16_t>(126 + (row + column) % 5);
    }
  }
  test::ArwOptions options;
  options.fModel = "DSC-R1";
  options.fRawFileType = 0;
  options.fBigEndianData = true;
  // The levels in the options are cleared, so that the 128 expected below has to come from the
  // masked columns.
  options.fBlacks = {};
  const test::Bytes file = test::MakeARW(mosaic, options).fBytes;
  const auto read = test::ReadRaw(file, ReadSony, NoChange);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
  EXPECT_TRUE(JudgedRows(file, mosaic) == mosaic.fSamples);
  const zv_negative& negative = *read.fNegative;
  EXPECT_EQ(negative.Metadata().SourceMIME(), "image/x-sony-raw");
  EXPECT_NEAR(negative.GetLinearizationInfo()->fBlackLevel[0][0][0], 128, 0.05);
  // The active area ends at column 3925, ahead of the masked columns, although the samples
  // compared above span the full width of 3984.
  EXPECT_EQ(negative.GetLinearizationInfo()->fActiveArea, dng_rect(0, 0, 2608, 3925));
  EXPECT_EQ(CropOf(negative), dng_rect(8, 16, 8 + 2592, 16 + 3888));
  EXPECT_EQ(negative.WhiteLevel(), 16383u);
  // Not the ILCE-7RM3's four samples a pixel, nor another camera's size.
  options.fModel = "DSC-R2";
  // Size and data are the same as before, so the model's name alone makes the reader decline the
  // file.
  EXPECT_FALSE(test::ReadRaw(test::MakeARW(mosaic, options).fBytes, ReadSony, NoChange).fNegative);
}

TEST(ReadSony, DescribesTheFourShotComposites) {
  test::ArwOptions options;
  options.fModel = "ILCE-7RM3";
  options.fWithoutData = true;
  options.fSamplesPerPixel = 4;
  const test::Mosaic mosaic{5216, 3464, {}};
  const auto read = test::ReadRaw(test::MakeARW(mosaic, options).fBytes, ReadSony, NoChange, &DescriptionHost());
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(CropOf(*read.fNegative), dng_rect(8, 8, 8 + 3448, 8 + 5168));
  options.fSamplesPerPixel = 1;
  // Model and size are unchanged; one sample a pixel instead of four is enough for the reader to
  // decline the file without an error.
  EXPECT_FALSE(test::ReadRaw(test::MakeARW(mosaic, options).fBytes, ReadSony, NoChange, &DescriptionHost()).fNegative);
}

/// The F828 sees four colours: its profile has a matrix row for each, and its mosaic four planes.
TEST(ReadSonyVariant, DeciphersTheRawDataWithTheKey) {
  // The same key has to be used on both sides: EncipherSonyWords takes it to make the raw data,
  // and withKey puts it into the description for the reader.
  constexpr uint32_t kKey = 0x51F3A9C2;
  const struct {
    const char* model;
    uint32_t width, height;
    uint32_t colours;
    dng_rect crop, active;
  } cases[] = {
      {"DSC-V3", 3168, 2324, 3, dng_rect(10, 21, 10 + 2304, 21 + 3072), dng_rect(0, 59, 2324, 3168)},
      {"DSC-F828", 3360, 2460, 4, dng_rect(6, 11, 6 + 2448, 11 + 3264), dng_rect(0, 5, 2460, 3293)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const test::Mosaic mosaic = test::SceneMosaic(c.width, c.height, 16000, 9);
    test::TiffBuilder builder(false);
    // The file is built from the inside out, because Add returns the offset at which its bytes
    // were placed and the next directory needs that number. The raw data come first, then the EXIF
    // directory with the maker note that points to them, and last the first directory, which
    // points to the EXIF directory.
    const uint32_t offset = builder.Add(test::EncipherSonyWords(mosaic, kKey));
    test::TiffDirectory note;
    // This is the note's one entry and tells the reader where the raw data begin. Directory values
    // are passed as doubles, which hold a 32-bit offset exactly.
    note.Set(0x0004, kTypeLong, {1.0 * offset});
    test::TiffDirectory exif;
    exif.SetBytes(kTagMakerNote, kTypeUndefined, note.Encode(0, false));
    const uint32_t exifOffset = builder.Add(exif);
    test::TiffDirectory first;
    first.SetText(kTagMake, "SONY")
        .SetText(kTagModel, c.model)
        .Set(kTagImageWidth, kTypeLong, {1.0 * c.width})
        .Set(kTagImageLength, kTypeLong, {1.0 * c.height})
        .Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset});
    const test::Bytes file = builder.Finish(first);
    // The maker note built here carries no key, so it is put into the description after parsing.
    // Both fields are set, the value and the flag that says there is one.
    const auto withKey = [&](zv_info& info) {
      test::SharedOf(info).fSony.fKey = kKey;
      test::SharedOf(info).fSony.fHasKey = true;
    };
    const auto read = test::ReadRaw(file, ReadSonyVariant, withKey);
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);
    EXPECT_EQ(CropOf(*read.fNegative), c.crop);
    EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fActiveArea, c.active);
    EXPECT_EQ(read.fNegative->ColorChannels(), c.colours);
    EXPECT_EQ(read.fNegative->GetMosaicInfo()->fColorPlanes, c.colours);
    // ProfileByIndex(0) below needs at least one profile to be there.
    ASSERT_GT(read.fNegative->ProfileCount(), 0u);
    EXPECT_EQ(read.fNegative->ProfileByIndex(0).ColorMatrix1().Rows(), c.colours);
    // Without the key it is damaged, and so is a file whose raw data run past its end.
    EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(file, ReadSonyVariant, NoChange));
    test::Bytes cut = file;
    cut.resize(cut.size() / 2);
    // The key is supplied here, so the error can only be due to the missing data.
    EXPECT_NE(test::RaisedCode([&] { (void)test::ReadRaw(cut, ReadSonyVariant, withKey); }), kErrorNone);
  }
}

}  // namespace

namespace {

TEST(SonyPrivateDirectory, KeepsLensSamplesOnlyWithinTheirCounts) {
  // The first value of an entry is the count of those after it, and it is not kept as a sample.
  // Here 22 stands for eleven samples for each of two colours, so the second colour starts at
  // index 11.
  std::vector<double> aberration = {22};
  for (int i = 0; i < 11; ++i) aberration.push_back(100 + i);
  for (int i = 0; i < 11; ++i) aberration.push_back(-100 - i);
  const std::vector<double> distortion = {6, -1, -2, -3, -4, -5, -6};
  test::ArwOptions options;
  options.fWithoutData = true;
  options.fPrivateEntries = {{0x7980, aberration}, {0x7982, distortion}, {0x7981, {1}}};
  const test::Mosaic mosaic{2816, 1872, {}};
  const auto opened = Open(test::MakeARW(mosaic, options).fBytes, ReadSonyBuiltModel, false);
  const zv_sony_values& sony = opened->fInfo.Shared().fSony;
  ASSERT_EQ(sony.fAberration.size(), 22u);
  EXPECT_EQ(sony.fAberration[0], 100);
  EXPECT_EQ(sony.fAberration[11], -100);
  EXPECT_EQ(sony.fDistortion, (std::vector<int16_t>{-1, -2, -3, -4, -5, -6}));
  EXPECT_TRUE(sony.fLensProfile);
  EXPECT_EQ(sony.fFileFormat >> 24, 3u);

  // Seventeen a colour, an odd count, and a count beyond the values are each dropped.
  std::vector<double> many = {34};
  many.insert(many.end(), 34, 7);
  // Each entry breaks one rule and keeps the others: 34 is too many but is followed by its 34
  // values, 21 is odd but complete, and 7 is followed by only six values.
  for (const auto& entries : std::vector<std::vector<std::pair<uint32_t, std::vector<double>>>>{
           {{0x7980, many}},
           {{0x7980, {21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}}},
           {{0x7982, {7, 1, 2, 3, 4, 5, 6}}}}) {
    options.fPrivateEntries = entries;
    const auto other = Open(test::MakeARW(mosaic, options).fBytes, ReadSonyBuiltModel, false);
    EXPECT_TRUE(other->fInfo.Shared().fSony.fAberration.empty());
    EXPECT_TRUE(other->fInfo.Shared().fSony.fDistortion.empty());
  }
}

TEST(SonyPrivateDirectory, AConvertedFileKeepsItWithTheOffsetsOfTheCameraFile) {
  test::ArwOptions options;
  options.fBlacks = {510, 511, 512, 513};
  const std::array<uint16_t, 4> crop = {24, 12, 2792, 1860};
  // Where the directory stood in the camera's file, far from where the converted file holds it.
  constexpr uint32_t kOriginalOffset = 0x20000;
  // Wraps the directories as a DNG's private data: the signature with a closing zero, four letters
  // that name the block, a length of four bytes, then the contents. The contents open with a byte
  // order mark and the offset at which the directory stood in the camera's file.
  const auto convert = [&](const test::Bytes& directories, uint32_t size) {
    // The four bytes after the mark are 0x00020000 with the top byte first, the same number as
    // kOriginalOffset. The two have to be changed together, or the offsets within the directories
    // would lead elsewhere.
    test::Bytes contents = {'I', 'I', 0, 2, 0, 0};
    contents.insert(contents.end(), directories.begin(), directories.end());
    test::Bytes data(kPrivateDataSignature.begin(), kPrivateDataSignature.end());
    data.push_back(0);
    // The length also covers the two bytes of the mark and the four of the offset that precede the
    // directories.
    const uint32_t count = size + 6;
    for (const char c : std::string_view("SR2 ")) data.push_back(static_cast<uint8_t>(c));
    // The length is written with its top byte first, although the contents are marked as
    // little-endian.
    for (const int shift : {24, 16, 8, 0}) data.push_back(static_cast<uint8_t>(count >> shift));
    data.insert(data.end(), contents.begin(), contents.end());
    return test::TiffBuilder().Finish(
        test::MinimalDNG().SetText(kTagMake, "SONY").SetBytes(kTagDNGPrivateData, kTypeByte, data));
  };
  // Stops after Parse, since the values checked are taken from the directories and no reader is
  // needed for them.
  const auto parse = [](const test::Bytes& file) {
    auto opened = std::make_unique<Opened>();
    dng_stream stream(file);
    opened->fInfo.Parse(opened->fHost, stream);
    return opened;
  };

  // Encoded as if it stood at 0x20000, so its offsets are those of the camera's file. An offset of
  // 0x20010 means byte 16 of these directories, and the parser has to make that shift to find
  // anything.
  const test::Bytes directories = test::EncodeSonyPrivate(kOriginalOffset, options, crop);
  const auto size = static_cast<uint32_t>(directories.size());
  const auto converted = parse(convert(directories, size));
  const zv_sony_values& sony = converted->fInfo.Shared().fSony;
  EXPECT_EQ(sony.fEncipheredKey, options.fKey);
  EXPECT_EQ(sony.fBlackLevels, options.fBlacks);
  EXPECT_EQ(sony.fSensorCrop, (std::array<uint32_t, 4>{24, 12, 2792, 1860}));
  EXPECT_EQ(sony.fPrivateOffset, 0u);

  // A block that ends before the enciphered directory, or within it, keeps what lies within it.
  for (const uint32_t kept : {42u, size - 4}) {
    const auto cut = parse(convert(test::Bytes(directories.begin(), directories.begin() + kept), kept));
    EXPECT_EQ(cut->fInfo.Shared().fSony.fEncipheredKey, options.fKey);
    // The black levels come from the enciphered directory, so they stay at their initial zeros
    // when it is cut, while the key, which lies ahead of it, is still read.
    EXPECT_EQ(cut->fInfo.Shared().fSony.fBlackLevels, (std::array<uint16_t, 4>{}));
  }
}

}  // namespace

namespace {

TEST(SetSonyUserCrop, TakesTheCameraCropWhereItLiesWithinTheDefaultCrop) {
  zv_host host;
  zv_ifd raw;
  // Each value is a rational of numerator and denominator, so the default crop begins at column 8
  // and row 8 and is 6000 wide and 4000 high.
  raw.fDefaultCropOriginH = {8, 1};
  raw.fDefaultCropOriginV = {8, 1};
  raw.fDefaultCropSizeH = {6000, 1};
  raw.fDefaultCropSizeV = {4000, 1};
  zv_shared shared;
  // The position counts from the same origin as the default crop's, so that origin is taken off
  // first: 1008 - 8 = 1000 of 6000 columns for the left edge and 508 - 8 = 500 of 4000 rows for
  // the top. Adding the size of 4000 by 3000 gives 5000 for the right edge and 3500 for the
  // bottom.
  shared.fSony.fUserCropPosition = {1008, 508};
  shared.fSony.fUserCropSize = {4000, 3000};
  const auto negative = zv_negative::Make(host);
  SetSonyUserCrop(shared, raw, *negative);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropT().As_real64(), 500.0 / 4000);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropL().As_real64(), 1000.0 / 6000);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropB().As_real64(), 3500.0 / 4000);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropR().As_real64(), 5000.0 / 6000);

  shared.fSony.fUserCropSize = {6000, 3000};  // past the right edge
  // The right edge would be 1000 + 6000 = 7000, beyond the width of 6000, so no user crop is set.
  // A new negative is used, or the 5000 / 6000 set before would still be there.
  const auto other = zv_negative::Make(host);
  SetSonyUserCrop(shared, raw, *other);
  EXPECT_DOUBLE_EQ(other->DefaultUserCropR().As_real64(), 1);
  // Adding the width of 6000 to this position does not fit in 32 bits. A program error is
  // expected, not a sum that wraps round to a small right edge and passes for a valid crop.
  shared.fSony.fUserCropPosition = {UINT32_MAX, 0};
  EXPECT_RAISES(kErrorProgram, SetSonyUserCrop(shared, raw, *other));
}

}  // namespace
