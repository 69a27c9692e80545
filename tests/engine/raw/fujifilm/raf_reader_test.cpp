#include "raw/fujifilm/raf_reader.h"

#include <gtest/gtest.h>

#include <array>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "raw/fujifilm/swap_stream.h"
#include "render/operations/statistics.h"
#include "support/canon_files.h"
#include "support/images.h"
#include "support/raf_files.h"
#include "support/raises.h"

namespace {

using test::RafStorage;

/// A picture of a newer body, whose samples follow a directory of their own.
test::RafPicture Picture(const std::string& model, uint32_t width, uint32_t height, RafStorage storage, uint32_t bits) {
  return {.fModel = model,
          .fWidth = width,
          .fHeight = height,
          .fSamples = test::MosaicSamples(width, height, bits),
          .fStorage = storage,
          .fDirectory = true,
          .fBits = bits};
}

/// A brightest sample of 16000 in the active area of the older bodies, which leaves out the first rows, and a
/// brighter one in the first row, which the white measured from the picture does not see.
void SetBrightest(test::RafPicture& picture) {
  picture.fSamples[100] = 16383;
  picture.fSamples[size_t(10) * picture.fWidth + 100] = 16000;
}

/// A picture of an older body, whose header says where its 16-bit samples lie; the white is measured.
test::RafPicture OlderPicture(const std::string& model, uint32_t width, uint32_t height) {
  auto picture = Picture(model, width, height, RafStorage::kWords16, 14);
  picture.fDirectory = false;
  picture.fFormat = 1;
  SetBrightest(picture);
  return picture;
}

test::RawRead Read(const std::vector<uint8_t>& file) {
  return test::ReadRaw(file, ReadFuji, [](zv_info&) {});
}

double FirstBlack(const zv_negative& negative) {
  const auto* info = negative.GetLinearizationInfo();
  return info ? info->fBlackLevel[0][0][0] : 0.0;
}

TEST(ReadFuji, DecodesEachStorageAsLibRawDoes) {
  struct Case {
    test::RafPicture picture;
    uint32_t white;
    double black;
    /// LibRaw takes the 12-bit files of real cameras by something that these lack, and reads no bzip2 data.
    bool byLibRaw = true;
  };
  const Case cases[] = {
      // Plain 16-bit words, told by the byte count; without a black the white is measured.
      {[] {
         auto picture = Picture("FinePix S5100", 2304, 1740, RafStorage::kWords16, 14);
         picture.fFormat = 1;
         SetBrightest(picture);
         return picture;
       }(),
       16000, 0},
      {Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14), 16383, 1024},
      // SuperCCD, plain, in the double-width form, and compressed with bzip2.
      {OlderPicture("FinePix S5Pro", 4352, 1444), 16000, 0},
      {[] {
         auto picture = OlderPicture("FinePix S5Pro", 4352, 1444);
         picture.fDoubleWidth = true;
         return picture;
       }(),
       16000, 0},
      {[] {
         auto picture = OlderPicture("FinePix S3Pro", 4352, 1444);
         picture.fBzip2 = true;
         return picture;
       }(),
       16000, 0, false},
      {[] {
         auto picture = Picture("FinePix HS10 HS11", 3664, 2742, RafStorage::kPacked12InWords, 12);
         picture.fDirectory = false;
         return picture;
       }(),
       3900, 0, false},
      {Picture("FinePix X100", 4448, 2870, RafStorage::kPacked12, 12), 4000, 0, false},
      {Picture("X-A10", 4912, 3278, RafStorage::kPacked12Words, 12), 4094, 256, false},
      {Picture("X-A3", 6016, 4014, RafStorage::kSwapped14, 14), 16383, 1024},
      // Compressed, the 24-megapixel X-Trans frame is larger.
      {[] {
         auto picture = Picture("X-T2", 6048, 4038, RafStorage::kCompressed, 14);
         picture.fFormat = 2;
         return picture;
       }(),
       16383, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.fModel);
    const auto file = test::WriteRAF(c.picture);
    const auto read = Read(file);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->ModelName().Str(), "Fujifilm " + c.picture.fModel);
    EXPECT_TRUE(read.fSamples == c.picture.fSamples);
    EXPECT_EQ(read.fNegative->WhiteLevel(), c.white);
    EXPECT_EQ(FirstBlack(*read.fNegative), c.black);

    if (!c.byLibRaw) continue;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    if (c.picture.fDoubleWidth) {
      // LibRaw gives the frame as stored, two rows side by side.
      ASSERT_EQ(judged.fWidth, 2 * c.picture.fWidth);
      const size_t width = c.picture.fWidth;
      for (const size_t row : {size_t{0}, size_t{1}, size_t{777}, size_t{c.picture.fHeight - 1}}) {
        for (const size_t col : {size_t{0}, size_t{3}, width - 1}) {
          EXPECT_EQ(judged.fSamples[row / 2 * 2 * width + 2 * col + row % 2], c.picture.fSamples[row * width + col]);
        }
      }
      continue;
    }
    EXPECT_EQ(judged.fWidth, c.picture.fWidth);
    EXPECT_TRUE(judged.fSamples == c.picture.fSamples);
  }
}

TEST(ReadFuji, GivesEachSensorItsPatternAndCrop) {
  struct Case {
    const char* model;
    uint32_t width;
    uint32_t height;
    RafStorage storage;
    dng_point patternSize;
    uint8_t firstColour;  ///< 0 red, 1 green, 2 blue.
    dng_rect crop;
  };
  const Case cases[] = {
      // X-Trans, row offset 1: the cell begins on its second row. The crop, within the active area, is centred in
      // its columns 4-4940.
      {"X-T1", 4992, 3296, RafStorage::kWords16, {6, 6}, 0, dng_rect(16, 20, 16 + 3264, 20 + 4896)},
      // Bayer, phase 1: red first. The active area leaves out six rows at the top, and the crop is centred in it
      // without six more at its foot.
      {"FinePix S5100", 2304, 1740, RafStorage::kWords16, {2, 2}, 0, dng_rect(12, 16, 12 + 1704, 16 + 2272)},
      {"FinePix X100", 4448, 2870, RafStorage::kPacked12, {2, 2}, 0, dng_rect(11, 10, 11 + 2848, 10 + 4288)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto picture = Picture(c.model, c.width, c.height, c.storage, 12);
    if (c.storage == RafStorage::kWords16 && c.height == 1740) picture.fFormat = 1;
    const auto read = Read(test::WriteRAF(picture));
    ASSERT_TRUE(read.fNegative);
    const dng_mosaic_info* mosaic = read.fNegative->GetMosaicInfo();
    ASSERT_TRUE(mosaic);
    EXPECT_EQ(mosaic->fCFAPatternSize, c.patternSize);
    EXPECT_EQ(mosaic->fCFAPattern[0][0], c.firstColour);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), c.crop);
    if (c.height == 2870) {
      // The X100's sensor leaves out columns at both sides.
      EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fActiveArea, dng_rect(0, 68, 2870, 4378));
    }
  }
}

TEST(ReadFuji, GivesAnXTransPictureToTheDemosaicInItsOwnPattern) {
  // A flat colour sampled through the pattern that the reader tells comes out of the full-size demosaic flat.
  constexpr std::array<double, 3> kColour = {0.2, 0.6, 0.35};
  constexpr double kBlack = 1024, kWhite = 16383;
  auto picture = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
  picture.fBlacks = {uint32_t(kBlack)};
  const auto probe = Read(test::WriteRAF(picture));
  ASSERT_TRUE(probe.fNegative);
  const dng_mosaic_info& mosaic = *probe.fNegative->GetMosaicInfo();
  const dng_rect active = probe.fNegative->GetLinearizationInfo()->fActiveArea;
  for (uint32_t row = 0; row < picture.fHeight; ++row) {
    for (uint32_t col = 0; col < picture.fWidth; ++col) {
      const uint8_t colour =
          mosaic.fCFAPattern[FloorModulo(int32_t(row) - active.t, 6)][FloorModulo(int32_t(col) - active.l, 6)];
      picture.fSamples[row * picture.fWidth + col] =
          uint16_t(std::lround(kBlack + kColour[colour] * (kWhite - kBlack)));
    }
  }

  zv_host host;
  host.SetPreferredSize(0);
  const auto read = test::ReadRaw(test::WriteRAF(picture), ReadFuji, [](zv_info&) {}, &host);
  ASSERT_TRUE(read.fNegative);
  read.fNegative->BuildStage2Image(host);
  read.fNegative->BuildStage3Image(host);
  const dng_image& stage3 = *read.fNegative->Stage3Image();
  ASSERT_EQ(stage3.Size(), active.Size());
  const dng_rect area(1000, 2000, 1040, 2040);
  std::vector<uint16_t> levels(area.PixelCount() * 3);
  dng_pixel_buffer buffer(area, 0, 3, PixelType::kUint16, PlanarConfiguration::kInterleaved, levels.data());
  stage3.Get(buffer);
  const test::Pixels pixels(area, 3, [&](int32_t row, int32_t col, uint32_t plane) {
    return levels[(size_t(row - area.t) * area.W() + size_t(col - area.l)) * 3 + plane] / 65535.0;
  });
  // Stage 3 keeps a little room below black.
  const double black = read.fNegative->Stage3BlackLevelNormalized();
  std::vector<double> expected;
  for (const double value : kColour) expected.push_back(black + value * (1 - black));
  EXPECT_LT(test::MaxDifference(pixels, test::Flat(expected)), 1e-4);
}

TEST(ReadFuji, TakesTheBlacksThatTheSamplesDirectoryGives) {
  std::vector<uint32_t> pattern(36);
  for (uint32_t i = 0; i < pattern.size(); ++i) pattern[i] = 1000 + i;
  pattern[0] = 9000;  // Beyond what a 14-bit sensor could mean: held at 8192.
  struct Case {
    test::RafPicture picture;
    std::vector<uint32_t> blacks;
    std::vector<double> expected;  ///< Of rows 0 and 1, columns 0 and 1.
  };
  const Case cases[] = {
      {Picture("FinePix X100", 4448, 2870, RafStorage::kPacked12, 12), {200, 201, 202, 203}, {200, 201, 202, 203}},
      {Picture("X-E3", 6160, 4032, RafStorage::kWords16, 14), pattern, {8192, 1001, 1006, 1007}},
      {Picture("FinePix X10", 2944, 2144, RafStorage::kPacked12, 12), {64}, {64, 64, 64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.fModel);
    test::RafPicture picture = c.picture;
    picture.fBlacks = c.blacks;
    picture.fSecondWidth = 2816;  // The X10's smaller picture.
    picture.fSecondHeight = 2112;
    const auto read = Read(test::WriteRAF(picture));
    ASSERT_TRUE(read.fNegative);
    const auto* info = read.fNegative->GetLinearizationInfo();
    ASSERT_TRUE(info);
    const auto black = [&](uint32_t row, uint32_t col) {
      return info->fBlackLevel[row % info->fBlackLevelRepeatRows][col % info->fBlackLevelRepeatCols][0];
    };
    EXPECT_EQ(black(0, 0), c.expected[0]);
    EXPECT_EQ(black(0, 1), c.expected[1]);
    EXPECT_EQ(black(1, 0), c.expected[2]);
    EXPECT_EQ(black(1, 1), c.expected[3]);
  }
}

TEST(ReadFuji, IsChosenForItsFilesAndTakesTheAsShotBalanceRelativeToGreen) {
  auto picture = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
  picture.fLevels = {302, 604, 302, 453};
  const auto file = test::WriteRAF(picture);
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);  // Keeps the stage-1 image.
  dng_stream stream(file);
  const auto negative = ReadNegative(host, stream);
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->ModelName().Str(), "Fujifilm X-T1");
  const dng_image& image = negative->RawImage();
  const test::Pixels pixels(image);
  std::vector<uint16_t> samples;
  for (int32_t row = 0; row < int32_t(image.Height()); ++row) {
    for (int32_t col = 0; col < int32_t(image.Width()); ++col) samples.push_back(uint16_t(pixels.Level16(row, col)));
  }
  EXPECT_TRUE(samples == picture.fSamples);
  const dng_vector& neutral = negative->CameraNeutral();
  ASSERT_EQ(neutral.Count(), 3u);
  EXPECT_NEAR(neutral[0], 0.5, 1e-6);
  EXPECT_NEAR(neutral[2], 1 / 1.5, 1e-6);
}

/// The older SuperCCD bodies' levels of the shot fall short of its neutral, by 11 % in red and 13 % in blue.
TEST(ReadFuji, TakesTheShotsNeutralFromTheLevelsAsFarAsEachBodysLevelsFallShortOfIt) {
  struct Case {
    const char* model;
    uint32_t width;
    uint32_t height;
    double red;  ///< The factors of the neutral over the levels.
    double blue;
  };
  const Case cases[] = {
      {"FinePix S2Pro", 2944, 2192, 1.11, 1.13}, {"FinePix F700", 1472, 2168, 1.11, 1.13},
      {"FinePix S5000", 1472, 2160, 1.11, 1.13}, {"FinePix S7000", 2048, 3080, 1.11, 1.13},
      {"FinePix F710", 1472, 2168, 1.11, 1.13},  {"FinePix S20Pro", 1472, 2168, 1.11, 1.13},
      {"FinePix E550", 2048, 3080, 1, 1},        {"FinePix S3Pro", 4352, 1444, 1, 1},
      {"FinePix S5100", 2304, 1740, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto picture = OlderPicture(c.model, c.width, c.height);
    // Red twice green, blue one and a half times.
    picture.fLevels = {302, 604, 302, 453};
    zv_host host;
    host.SetNeedsImage(false);
    const auto file = test::WriteRAF(picture);
    dng_stream stream(file);
    const auto negative = ReadNegative(host, stream);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->ModelName().Str(), std::string("Fujifilm ") + c.model);
    const dng_vector& neutral = negative->CameraNeutral();
    ASSERT_EQ(neutral.Count(), 3u);
    // The negative keeps the neutral to six decimals.
    EXPECT_NEAR(neutral[0], c.red / 2, 1e-6);
    EXPECT_NEAR(neutral[1], 1, 1e-6);
    EXPECT_NEAR(neutral[2], c.blue / 1.5, 1e-6);
  }
}

TEST(ReadFuji, CalibratesABodyWhoseDaylightIsNearWhatItsColoursExpect) {
  // The X-T1's colours expect daylight at red 2.2218543046357615 and blue 1.314569536423841 of green.
  constexpr double kRed = 2.2218543046357615;
  constexpr double kBlue = 1.314569536423841;
  for (const auto& [red, calibrated] : {std::pair{uint16_t(2444), true}, std::pair{uint16_t(3000), false}}) {
    auto picture = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
    picture.fDaylight = {1000, red, 1000, 1315};
    const auto read = Read(test::WriteRAF(picture));
    ASSERT_TRUE(read.fNegative);
    const dng_matrix& calibration = read.fNegative->CameraCalibration1();
    ASSERT_EQ(calibration.NotEmpty(), calibrated) << red;
    if (!calibrated) continue;
    // The negative keeps four decimals.
    EXPECT_NEAR(calibration[0][0], kRed / (red / 1000.0), 1e-4);
    EXPECT_DOUBLE_EQ(calibration[1][1], 1.0);
    EXPECT_NEAR(calibration[2][2], kBlue / 1.315, 1e-4);
  }
}

TEST(ReadFuji, LeavesOtherBodiesToOthersRefusesALayoutThatItDoesNotReadAndCallsAFileThatDoesNotFitDamaged) {
  const auto base = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
  struct Case {
    const char* what;
    test::RafPicture picture;
    dng_error_code raised;  ///< kErrorNone where the file is left to the other readers.
  };
  std::vector<Case> cases;
  cases.push_back({"a body of another make's name", base, kErrorNone});
  cases.back().picture.fModel = "X-T99";
  cases.push_back({"a double-width frame with a second set", OlderPicture("FinePix S5Pro", 4352, 1444),
                   kErrorUnsupportedRawFormat});
  cases.back().picture.fDoubleWidth = true;
  cases.back().picture.fSecondSamples = cases.back().picture.fSamples;
  cases.push_back({"a frame of another size", base, kErrorBadFormat});
  cases.back().picture.fWidth = 4990;
  // The F550EXR gives 4608 x 3456 or 3264 x 2448 besides.
  cases.push_back({"an EXR file of a size it never makes",
                   Picture("FinePix F550EXR", 3328, 2464, RafStorage::kPacked12, 12), kErrorBadFormat});
  cases.back().picture.fSecondWidth = 4000;
  cases.back().picture.fSecondHeight = 3000;
  cases.push_back(
      {"an older body's samples of less than a frame", OlderPicture("FinePix S5Pro", 4352, 1444), kErrorBadFormat});
  cases.back().picture.fFormat = 0;
  cases.back().picture.fSamples.resize(cases.back().picture.fSamples.size() / 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = test::WriteRAF(c.picture);
    if (c.raised == kErrorNone) {
      EXPECT_FALSE(Read(file).fNegative);
    } else {
      EXPECT_RAISES(c.raised, Read(file));
    }
  }
}

/// The camera's EXIF data lie in the JPEG, so a file cut inside it names its camera only in the header.
TEST(ReadFuji, CallsAFileCutInsideItsPreviewDamagedAndNamesItsCamera) {
  auto file = test::WriteRAF(Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14));
  // The header gives the JPEG's offset and length, big-endian.
  constexpr size_t kPreviewField = 0x54;
  const auto field = [&](size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  file.resize(field(kPreviewField) + field(kPreviewField + 4) / 2);
  zv_host host;
  dng_stream stream(file);
  EXPECT_RAISES(kErrorBadFormat, ReadNegative(host, stream));
  EXPECT_EQ(host.fCameraName, "Fujifilm X-T1");
}

TEST(ReadFuji, TakesTheDynamicRangeOfTheMakerNoteAndTheAspectRatioChosenOnTheCamera) {
  struct Case {
    const char* what;
    uint32_t dynamicRange;
    uint32_t aspectHeight;
    uint32_t aspectWidth;
    double exposure;    ///< Baseline, over that of the body.
    dng_rect userCrop;  ///< Relative to the default crop, in units of 1/3264 and 1/4896; empty for none.
  };
  const Case cases[] = {
      {"standard", 100, 0, 0, 0, {}},
      {"a range of 400 %", 400, 0, 0, 2, {}},
      {"16:9", 0, 9, 16, 0, dng_rect(252, 0, 252 + 2760, 4896)},
      {"1:1", 0, 1, 1, 0, dng_rect(0, 816, 3264, 816 + 3264)},
      {"the sensor's own 3:2", 0, 2, 3, 0, {}},
  };
  auto plain = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
  plain.fISO = 400;
  const auto base = Read(test::WriteRAF(plain));
  ASSERT_TRUE(base.fNegative);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = plain;
    picture.fDynamicRange = c.dynamicRange;
    picture.fAspectHeight = c.aspectHeight;
    picture.fAspectWidth = c.aspectWidth;
    const auto read = Read(test::WriteRAF(picture));
    ASSERT_TRUE(read.fNegative);
    EXPECT_DOUBLE_EQ(read.fNegative->BaselineExposure() - base.fNegative->BaselineExposure(), c.exposure);
    const auto& negative = *read.fNegative;
    const dng_rect crop(int32_t(std::lround(negative.DefaultUserCropT().As_real64() * 3264)),
                        int32_t(std::lround(negative.DefaultUserCropL().As_real64() * 4896)),
                        int32_t(std::lround(negative.DefaultUserCropB().As_real64() * 3264)),
                        int32_t(std::lround(negative.DefaultUserCropR().As_real64() * 4896)));
    EXPECT_EQ(crop, c.userCrop.IsEmpty() ? dng_rect(0, 0, 3264, 4896) : c.userCrop);
  }
}

TEST(ReadFuji, CorrectsTheLensFromTheSamplesThatTheFileGives) {
  auto picture = Picture("X-T1", 4992, 3296, RafStorage::kWords16, 14);
  picture.fDistortion = {2500, 0.2, 0.4, 0.6, 0.8, 1.0, -0.2, -0.8, -1.8, -3.2, -5.0};
  picture.fVignetting = {2500, 0, 0.25, 0.5, 0.75, 1.0, 100, 97, 88, 72, 50};
  const auto read = Read(test::WriteRAF(picture));
  ASSERT_TRUE(read.fNegative);
  const auto& list2 = read.fNegative->OpcodeList2();
  ASSERT_EQ(list2.Count(), 1u);
  EXPECT_EQ(list2.Entry(0).ID(), kOpcodeFixVignetteRadial);
  const auto& list3 = read.fNegative->OpcodeList3();
  ASSERT_EQ(list3.Count(), 1u);
  EXPECT_EQ(list3.Entry(0).ID(), kOpcodeWarpRectilinear);

  // A body whose files carry no corrections, and samples that correct nothing.
  for (auto other : {Picture("FinePix S5100", 2304, 1740, RafStorage::kWords16, 14), picture}) {
    other.fFormat = other.fHeight == 1740 ? 1 : 0;
    if (other.fHeight != 1740) {
      other.fDistortion = {2500, 0.5, 1.0, 0, 0};
      other.fVignetting = {2500, 0.5, 1.0, 100, 100};
    } else {
      other.fDistortion = picture.fDistortion;
    }
    const auto none = Read(test::WriteRAF(other));
    ASSERT_TRUE(none.fNegative);
    EXPECT_TRUE(none.fNegative->OpcodeList2().IsEmpty());
    EXPECT_TRUE(none.fNegative->OpcodeList3().IsEmpty());
  }
}

TEST(ReadFuji, ReadsBothLatticesOfAnEXRSensorAndMergesThem) {
  auto picture = Picture("FinePix F550EXR", 3328, 2464, RafStorage::kPacked12, 12);
  picture.fSecondWidth = 3264;
  picture.fSecondHeight = 2448;
  picture.fBlacks = {64};
  // The second lattice a quarter as sensitive as the first.
  picture.fSecondSamples = picture.fSamples;
  for (uint16_t& sample : picture.fSecondSamples) sample = uint16_t(64 + (sample - std::min<uint16_t>(sample, 64)) / 4);
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);  // Keeps the stage-1 image.
  const auto file = test::WriteRAF(picture);
  const auto read = test::ReadRaw(file, ReadFuji, [](zv_info&) {}, &host);
  ASSERT_TRUE(read.fNegative);
  zv_negative& negative = *read.fNegative;
  const test::Pixels pixels(*negative.Stage1Image());
  ASSERT_EQ(negative.Stage1Image()->Planes(), 2u);
  // The file's main data hold the second lattice.
  for (const auto& [row, col] : {std::pair{0, 0}, std::pair{100, 2001}, std::pair{2463, 3327}}) {
    const size_t index = size_t(row) * 3328 + size_t(col);
    EXPECT_EQ(pixels.Level16(row, col, 0), picture.fSecondSamples[index]);
    EXPECT_EQ(pixels.Level16(row, col, 1), picture.fSamples[index]);
  }
  // Merged, the picture is at the scale of the darker lattice brought to R's floor of 0.9, where a body that is not
  // merged demosaics that lattice alone.
  const auto meanOfStage3 = [&](zv_negative& n) {
    n.BuildStage2Image(host);
    n.BuildStage3Image(host);
    const dng_image* stage3 = n.Stage3Image();
    EXPECT_EQ(stage3->Planes(), 3u);
    return ImagePlaneMean(host, *stage3, stage3->Bounds(), 1);
  };
  const auto unmerged = test::ReadRaw(file, ReadFuji, [](zv_info&) {}, &host);
  unmerged.fNegative->SetModelName("Fujifilm FinePix F550");
  EXPECT_NEAR(meanOfStage3(negative) / meanOfStage3(*unmerged.fNegative), 1 / 0.9, 0.02);
}

TEST(ReadFuji, InterleavesTheLatticesOfAnEXRHighResolutionFileIntoAPictureOfTwiceTheirSize) {
  auto picture = Picture("FinePix F550EXR", 3328, 2464, RafStorage::kPacked12, 12);
  picture.fSecondWidth = 4608;
  picture.fSecondHeight = 3456;
  picture.fBlacks = {64};
  // A flat grey: both lattices equally sensitive, as in this mode.
  std::ranges::fill(picture.fSamples, uint16_t(1500));
  picture.fSecondSamples = picture.fSamples;
  zv_host host;
  const auto read = test::ReadRaw(test::WriteRAF(picture), ReadFuji, [](zv_info&) {}, &host);
  ASSERT_TRUE(read.fNegative);
  zv_negative& negative = *read.fNegative;
  negative.BuildStage2Image(host);
  negative.BuildStage3Image(host);
  const dng_image& stage3 = *negative.Stage3Image();
  // Twice the active area, columns 34-3296.
  EXPECT_EQ(stage3.Bounds(), dng_rect(0, 0, 2 * 2464, 2 * (3296 - 34)));
  // The default crop and scale follow, to the size that the camera gives its high-resolution pictures.
  EXPECT_NEAR(negative.DefaultCropSizeH().As_real64() * negative.DefaultScaleH().As_real64(), 4608, 1);
  // Flat stays flat.
  const dng_rect middle(1000, 1000, 1100, 1100);
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const double mean = ImagePlaneMean(host, stage3, middle, plane);
    EXPECT_GT(mean, 0) << plane;
    const test::Pixels pixels(stage3);
    EXPECT_NEAR(pixels.Level16(1000, 1000, plane), pixels.Level16(1051, 1077, plane), 2) << plane;
  }
}

TEST(ReadFuji, ReadsBothPixelSetsAsEachBodyStoresThem) {
  struct Case {
    test::RafPicture picture;
    bool merged;    ///< Whether the two sets are merged into one picture.
    bool byLibRaw;  ///< Whether LibRaw reads the first set alike; it takes the 12-bit files by something these lack.
  };
  std::vector<Case> cases;
  // A SuperCCD body whose second set follows the first.
  cases.push_back({OlderPicture("FinePix S5Pro", 4352, 1444), true, true});
  // The IS-1: 16-bit words, the second set after the first.
  cases.push_back({OlderPicture("IS-1", 2880, 2128), false, true});
  cases.back().picture.fSecondWidth = 2816;
  cases.back().picture.fSecondHeight = 2112;
  // The S1: 12 bits in words, the rows of the two sets alternating.
  cases.push_back({Picture("FinePix S1", 4624, 3470, RafStorage::kPacked12InWords, 12), false, false});
  cases.back().picture.fDirectory = false;
  cases.back().picture.fSets = test::RafSets::kAlternateRows;
  cases.back().picture.fSecondWidth = 4608;
  cases.back().picture.fSecondHeight = 3456;
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);  // Keeps the stage-1 image.
  for (Case& c : cases) {
    SCOPED_TRACE(c.picture.fModel);
    c.picture.fSecondSamples = c.picture.fSamples;
    for (uint16_t& sample : c.picture.fSecondSamples) sample = uint16_t(sample / 4);
    const auto file = test::WriteRAF(c.picture);
    const auto read = test::ReadRaw(file, ReadFuji, [](zv_info&) {}, &host);
    ASSERT_TRUE(read.fNegative);
    const dng_image& stage1 = *read.fNegative->Stage1Image();
    ASSERT_EQ(stage1.Planes(), 2u);
    if (c.byLibRaw) {
      EXPECT_TRUE(test::LibRawSamples(file).fSamples == c.picture.fSamples);
    }
    const test::Pixels pixels(stage1);
    for (const auto& [row, col] : {std::pair{0u, 0u}, std::pair{101u, 2001u}, std::pair{c.picture.fHeight - 1, 7u}}) {
      const size_t index = size_t(row) * c.picture.fWidth + col;
      EXPECT_EQ(pixels.Level16(int32_t(row), int32_t(col), 0), c.picture.fSamples[index]);
      EXPECT_EQ(pixels.Level16(int32_t(row), int32_t(col), 1), c.picture.fSecondSamples[index]);
    }
    if (!c.merged) continue;
    read.fNegative->BuildStage2Image(host);
    read.fNegative->BuildStage3Image(host);
    EXPECT_EQ(read.fNegative->Stage3Image()->Planes(), 3u);
  }
}

TEST(ReadFuji, OpensAGFX50SFileOfTheSmallerFrameThatItsCropMarks) {
  // Only the description is read, of a file whose raw tags claim the smaller frame that the crop at (4, 4) marks.
  auto picture = Picture("GFX 50S", 6912, 24, RafStorage::kWords16, 14);
  picture.fClaimedHeight = 4524;
  picture.fCropTop = 4;
  picture.fCropLeft = 4;
  picture.fCropWidth = 6900;
  picture.fCropHeight = 4500;
  zv_host host;
  host.SetNeedsImage(false);
  const auto read = test::ReadRaw(test::WriteRAF(picture), ReadFuji, [](zv_info&) {}, &host);
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(0, 0, 4500, 6900));
}

/// The E900 and S6000fd give no black; their white is estimated from the active area's brightest levels, which
/// here are 16000: not from the columns at its side, which are brighter still, nor from one sample brighter within.
TEST(ReadFuji, EstimatesTheWhiteOfABodyWithoutABlackWithinItsActiveArea) {
  constexpr uint32_t kWidth = 2512, kHeight = 3688;
  auto picture = OlderPicture("FinePix S6000fd", kWidth, kHeight);
  for (uint32_t row = 0; row < kHeight; ++row) {
    for (uint32_t col = 0; col < kWidth; ++col) {
      // The active area takes columns 32-2478 of the file; its first 80 rows hold the brightest.
      const bool side = col < 32;
      const bool bright = row < 80 && !side && col < 2478;
      picture.fSamples[size_t(row) * kWidth + col] = side ? 16383 : bright ? 16000 : 1000;
    }
  }
  picture.fSamples[size_t(1000) * kWidth + 1000] = 16383;
  const auto read = Read(test::WriteRAF(picture));
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->WhiteLevel(), 16000u);
}

/// The bodies that store their SuperCCD pictures turned have them transposed into the layout of the others, which
/// the engine's orientation 7 is, mirrored and turned a quarter back, and shown turned back by the same. The site that
/// the file stores first stays first, so that the staggered pattern begins at the same site in both layouts.
TEST(ReadFuji, TurnsTheSuperCCDPicturesStoredTurnedIntoTheLayoutOfTheOthers) {
  const auto picture = OlderPicture("FinePix S9000", 2512, 3688);
  const auto read = Read(test::WriteRAF(picture));
  ASSERT_TRUE(read.fNegative);
  const zv_negative& negative = *read.fNegative;
  // Cut to columns 32-2478 of the file, then turned: the stage-1 image is 2446 rows of 3688.
  const dng_image& stage1 = *negative.Stage1Image();
  ASSERT_EQ(stage1.Bounds(), dng_rect(0, 0, 2446, 3688));
  EXPECT_EQ(negative.SensorOrientation(), dng_orientation(dng_orientation::kMirror90CCW));
  EXPECT_EQ(negative.SensorOrientation().GetTIFF(), 5u);
  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  ASSERT_TRUE(mosaic);
  EXPECT_EQ(mosaic->fCFAPatternSize, dng_point(2, 4));
  EXPECT_EQ(mosaic->fCFAPattern[0][0], 0);
  // The crop, 3648 x 2432, is centred in the turned picture; the sites' proportions come from the default scale.
  EXPECT_EQ(negative.DefaultCropArea(), dng_rect(7, 20, 7 + 2432, 20 + 3648));
  EXPECT_NEAR(negative.DefaultScaleH().As_real64(), 3488.0 / 4864, 1e-9);
  // Row r, column c of the picture is row c, column 32 + r of the file.
  const test::Pixels pixels(stage1);
  size_t moved = 0;
  for (int32_t row = 0; row < 2446; ++row) {
    for (int32_t col = 0; col < 3688; ++col) {
      moved += pixels.Level16(row, col, 0) != picture.fSamples[size_t(col) * 2512 + 32 + size_t(row)];
    }
  }
  EXPECT_EQ(moved, 0u);
}

/// The S2Pro stores its pictures on their side and leaves them so: it is shown a quarter turn clockwise from its
/// stage-1 image, which its default scale makes taller than wide.
TEST(ReadFuji, ShowsTheS2ProsPicturesAQuarterTurnFromHowTheyAreStored) {
  const auto read = Read(test::WriteRAF(OlderPicture("FinePix S2Pro", 2944, 2192)));
  ASSERT_TRUE(read.fNegative);
  const zv_negative& negative = *read.fNegative;
  EXPECT_EQ(negative.SensorOrientation(), dng_orientation(dng_orientation::kRotate90CW));
  EXPECT_EQ(negative.ComputeOrientation(), dng_orientation(dng_orientation::kRotate90CW));
  // 2848 x 2128 of staggered sites, scaled by 3024/4256 across and 3024/2128 down.
  EXPECT_EQ(negative.DefaultFinalWidth(), 2024u);
  EXPECT_EQ(negative.DefaultFinalHeight(), 3024u);
  EXPECT_EQ(negative.Stage1Image()->Bounds(), dng_rect(0, 0, 2192, 2944));
}

/// Each stored site of the SuperCCD bodies takes the colour that LibRaw gives it, in the layout that their files give
/// LibRaw: the one that the S5Pro writes, and the same with the flag of the layout stored turned, which the bodies
/// that store their pictures turned would write, as LibRaw's colours of it are those of the other transposed.
TEST(ReadFuji, GivesEachSuperCCDSiteTheColourThatLibRawGivesIt) {
  struct Case {
    const char* model;
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> layout;  ///< The raw tags' FujiLayout entry.
    bool twoSets = false;
  };
  const Case cases[] = {
      {"FinePix S5Pro", 4352, 1444, {0x01, 0x02, 0x01, 0x00}},
      {"FinePix S9000", 2512, 3688, {0x81, 0x02, 0x01, 0x00}},
      {"FinePix F700", 1472, 2168, {0x81, 0x02, 0x01, 0x00}, true},
  };
  // Each sample tells its site's row and column, modulo 8, which the colours repeat within.
  constexpr uint32_t kPeriod = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto picture = OlderPicture(c.model, c.width, c.height);
    picture.fLayout = c.layout;
    picture.fSets = test::RafSets::kAlternateRows;
    for (uint32_t row = 0; row < c.height; ++row) {
      for (uint32_t col = 0; col < c.width; ++col) {
        picture.fSamples[size_t(row) * c.width + col] = uint16_t(1000 + row % kPeriod * kPeriod + col % kPeriod);
      }
    }
    if (c.twoSets) picture.fSecondSamples = picture.fSamples;
    const auto file = test::WriteRAF(picture);
    const std::vector<uint8_t> judged = test::LibRawColours(file, 0, 0, kPeriod, kPeriod);
    ASSERT_EQ(judged.size(), kPeriod * kPeriod);
    zv_host host;
    host.SetSaveDNGVersion(kDNGVersion1_4);  // Keeps the stage-1 image.
    const auto read = test::ReadRaw(file, ReadFuji, [](zv_info&) {}, &host);
    ASSERT_TRUE(read.fNegative);
    const dng_mosaic_info& mosaic = *read.fNegative->GetMosaicInfo();
    const dng_rect active = read.fNegative->GetLinearizationInfo()->fActiveArea;
    const auto width = int32_t(read.fNegative->Stage1Image()->Width());
    size_t wrong = 0;
    for (int32_t row = active.t; row < active.b; ++row) {
      for (int32_t col = active.l; col < active.r; ++col) {
        const uint32_t site = read.fSamples[size_t(row) * size_t(width) + size_t(col)] - 1000u;
        const uint8_t colour = mosaic.fCFAPattern[FloorModulo(row - active.t, 2)][FloorModulo(col - active.l, 4)];
        wrong += colour != judged[site];
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(ReadFuji, RefusesBzip2DataThatDoNotGiveTheFrame) {
  auto picture = OlderPicture("FinePix S5Pro", 4352, 1444);
  picture.fBzip2 = true;
  auto file = test::WriteRAF(picture);
  file.resize(file.size() - 64);
  const auto code = test::RaisedCode([&] { Read(file); });
  EXPECT_TRUE(code == kErrorBadFormat || code == kErrorEndOfFile) << code;
}

TEST(ReadFuji, RefusesSamplesCutShort) {
  auto file = test::WriteRAF(Picture("FinePix X100", 4448, 2870, RafStorage::kPacked12, 12));
  file.resize(file.size() - 100);
  const auto code = test::RaisedCode([&] { Read(file); });
  EXPECT_TRUE(code == kErrorBadFormat || code == kErrorEndOfFile) << code;
}

TEST(SwapBufferStream, ReversesTheBytesOfEveryAlignedWord) {
  std::vector<uint8_t> bytes(32);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  dng_stream wrapped(bytes);
  swap_buffer_stream stream(wrapped);
  EXPECT_EQ(stream.Length(), 32u);
  const auto read = [&](uint64_t offset, size_t count) {
    std::vector<uint8_t> out(count);
    stream.SetReadPosition(offset);
    stream.Get(out.data(), count);
    return out;
  };
  EXPECT_EQ(read(8, 8), (std::vector<uint8_t>{0x0B, 0x0A, 0x09, 0x08, 0x0F, 0x0E, 0x0D, 0x0C}));
  swap_buffer_stream fresh(wrapped);
  fresh.SetReadPosition(6);
  EXPECT_EQ(fresh.Get_uint8(), 0x05);
  EXPECT_EQ(fresh.Get_uint8(), 0x04);
  // Head and tail of a read that is not aligned at either end.
  swap_buffer_stream third(wrapped);
  std::vector<uint8_t> out(6);
  third.SetReadPosition(5);
  third.Get(out.data(), out.size());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x06, 0x05, 0x04, 0x0B, 0x0A, 0x09}));
  // A read that begins inside the first word, past the buffer, has no whole word before it to read back from.
  swap_buffer_stream fourth(wrapped);
  std::array<uint8_t, 2> two{};
  EXPECT_RAISES(kErrorProgram, fourth.GetAt(2, two));
}

/// The window of a strip holds the whole words at its ends, which the swapping stream reads, and no more; a last word
/// that the file cuts still ends the read, and a strip outside the file has no window.
TEST(SwapBufferStream, ReadsAStripFromTheWordsThatHoldIt) {
  std::vector<uint8_t> bytes(30);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  dng_stream file(bytes);
  const auto read = [&](uint64_t offset, size_t count) {
    dng_sub_stream words = SwappedWordsWindow(file, offset, count);
    swap_buffer_stream stream(words);
    std::vector<uint8_t> out(count);
    stream.SetReadPosition(offset);
    stream.Get(out.data(), count);
    return std::pair(out, std::pair(words.FirstPosition(), words.Length()));
  };
  EXPECT_EQ(read(5, 6), std::pair(std::vector<uint8_t>{0x06, 0x05, 0x04, 0x0B, 0x0A, 0x09}, std::pair(4ul, 12ul)));
  EXPECT_EQ(read(8, 4), std::pair(std::vector<uint8_t>{0x0B, 0x0A, 0x09, 0x08}, std::pair(8ul, 12ul)));
  EXPECT_RAISES(kErrorEndOfFile, read(24, 5));
  EXPECT_RAISES(kErrorBadFormat, read(24, 7));
  EXPECT_RAISES(kErrorBadFormat, read(31, 0));
}

}  // namespace
