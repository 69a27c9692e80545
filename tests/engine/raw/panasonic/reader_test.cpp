#include "raw/panasonic/reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/camera_codes.h"
#include "support/byte_picture.h"
#include "support/raises.h"
#include "support/rw2_files.h"
#include "support/sensor_mosaics.h"

namespace {

struct Encoded {
  test::Bytes fData;
  test::Mosaic fDecoded;
};

struct FormatCase {
  const char* fName;
  const char* fModel;
  uint32_t fRawFormat;
  uint32_t fBits;
  std::function<Encoded(const test::Mosaic&)> fEncode;
  bool fLibRawReads = true;  ///< LibRaw takes format 3 for format 4.
};

double Black(const zv_negative& negative, uint32_t row, uint32_t column) {
  return negative.GetLinearizationInfo()->BlackLevelAsRational(row, column, 0).As_real64();
}

Encoded Coded(const test::CodedMosaic& coded) { return {coded.fBytes, coded.fDecoded}; }

// Widths that no group or chunk of the codings divides, and enough rows to need more than one 16 KB block.
constexpr uint32_t kWidth = 151;
constexpr uint32_t kHeight = 130;

TEST(ReadPanasonic, DecodesEveryRawFormatAsItsEncoderAndLibRawDo) {
  const FormatCase cases[] = {
      {"classic", "DMC-LX7", 4, 12, [](const auto& m) { return Coded(test::EncodePanasonicClassic(m)); }},
      {"blocks", "DMC-LX7", 3, 12, [](const auto& m) { return Coded(test::EncodePanasonicBlocks(m)); }, false},
      {"packed 12", "DC-GH5", 5, 12, [](const auto& m) { return Encoded{test::EncodePanasonicPacked(m, 12), m}; }},
      {"packed 14", "DC-G9", 5, 14, [](const auto& m) { return Encoded{test::EncodePanasonicPacked(m, 14), m}; }},
  };
  // A width that no group or chunk divides, which LibRaw reads otherwise, and one that all of them divide.
  for (const uint32_t width : {kWidth, 630u}) {
    for (const FormatCase& c : cases) {
      SCOPED_TRACE(std::string(c.fName) + " " + std::to_string(width));
      const test::Mosaic mosaic = test::SceneMosaic(width, kHeight, static_cast<uint16_t>((1 << c.fBits) - 1));
      const Encoded encoded = c.fEncode(mosaic);
      // The coding steps come near the scene, so that the test covers the large steps as well as the small.
      size_t far = 0;
      for (size_t i = 0; i < mosaic.fSamples.size(); ++i) {
        far += std::abs(int(mosaic.fSamples[i]) - int(encoded.fDecoded.fSamples[i])) > 64;
      }
      EXPECT_LT(far, mosaic.fSamples.size() / 100);

      const test::Rw2Options options{
          .fModel = c.fModel, .fRawFormat = c.fRawFormat, .fBits = c.fBits, .fBorder = {0, 0, kHeight, width}};
      const test::Bytes file = test::MakeRW2(width, kHeight, encoded.fData, options);
      const auto read = test::ReadRaw(file, ReadPanasonic, [](zv_info&) {});
      ASSERT_TRUE(read.fNegative);
      EXPECT_TRUE(read.fSamples == encoded.fDecoded.fSamples);
      if (width % 630 != 0 || !c.fLibRawReads) continue;

      const test::JudgedRaw judged = test::LibRawSamples(file);
      ASSERT_EQ(judged.fWidth, width);
      EXPECT_TRUE(judged.fSamples == encoded.fDecoded.fSamples);
    }
  }
}

TEST(ReadPanasonic, LevelsCropAndMosaicFollowTheModel) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  const auto readAs = [&](test::Rw2Options options) {
    const test::Bytes data = test::EncodePanasonicPacked(mosaic, 12);
    return test::ReadRaw(test::MakeRW2(kWidth, kHeight, data, options), ReadPanasonic, [](zv_info&) {});
  };
  // Pattern 4 is blue first; the blacks follow the colours of the cells.
  const auto gh5 = readAs({.fModel = "DC-GH5", .fRawFormat = 5, .fCFAPattern = 4, .fBorder = {2, 4, 122, 144}});
  ASSERT_TRUE(gh5.fNegative);
  EXPECT_EQ(gh5.fNegative->DefaultCropArea(), dng_rect(2, 4, 122, 144));
  EXPECT_EQ(Black(*gh5.fNegative, 0, 0), 129);
  EXPECT_EQ(Black(*gh5.fNegative, 0, 1), 128);
  EXPECT_EQ(Black(*gh5.fNegative, 1, 1), 127);
  EXPECT_EQ(gh5.fNegative->WhiteLevel(), 4095u);

  // Format 4 adds 15 to the blacks of most models and uses one level for a few.
  const auto lx7 = test::ReadRaw(test::MakeRW2(kWidth, kHeight, test::EncodePanasonicClassic(mosaic).fBytes, {}),
                                 ReadPanasonic, [](zv_info&) {});
  ASSERT_TRUE(lx7.fNegative);
  EXPECT_EQ(Black(*lx7.fNegative, 0, 1), 127 + 15);
  EXPECT_EQ(lx7.fNegative->DefaultCropArea(), dng_rect(0, 0, kHeight, kWidth));

  // A border that the trim does not hold, where the model requires one, and one that is empty.
  EXPECT_RAISES(kErrorBadFormat, readAs({.fModel = "DC-GH5", .fRawFormat = 5, .fBorder = {0, 0, 140, 100}}));
  EXPECT_RAISES(kErrorBadFormat, readAs({.fModel = "DC-GH5", .fRawFormat = 5}));
  // A sensor of a size that the camera does not have is damaged.
  EXPECT_RAISES(kErrorBadFormat, readAs({.fModel = "DMC-FZ30"}));
  // A coding that the cameras write and the reader does not decode is refused by name; a raw format that none
  // writes, or none at all, is damage, as is a depth that format 5 does not have.
  for (const uint32_t format : {7u, 8u}) {
    EXPECT_RAISES(kErrorUnsupportedRawFormat,
                  readAs({.fModel = "DC-GH5", .fRawFormat = format, .fBorder = {2, 4, 122, 144}}));
  }
  for (const uint32_t format : {0u, 9u}) {
    EXPECT_RAISES(kErrorBadFormat, readAs({.fModel = "DC-GH5", .fRawFormat = format, .fBorder = {2, 4, 122, 144}}));
  }
  EXPECT_RAISES(kErrorBadFormat,
                readAs({.fModel = "DC-GH5", .fRawFormat = 5, .fBits = 10, .fBorder = {2, 4, 122, 144}}));
}

/// A raw format that the reader does not decode is refused only where its pixels are wanted: a host that takes the
/// camera's JPEG in their place gets it, and one that reads the metadata alone gets them.
TEST(ReadPanasonic, GivesTheCamerasPreviewOfARawFormatThatItDoesNotRead) {
  const test::BytePicture scene = test::MakeScene(70, 60);
  const test::Rw2Options options{.fModel = "DC-GH5",
                                 .fRawFormat = 7,
                                 .fBorder = {2, 4, 122, 144},
                                 .fPreview = test::JudgeEncodeJPEG(scene, {.quality = 100})};
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  const test::Bytes file = test::MakeRW2(kWidth, kHeight, test::EncodePanasonicPacked(mosaic, 12), options);
  const auto readWith = [&](zv_host& host) { return test::ReadRaw(file, ReadPanasonic, [](zv_info&) {}, &host); };

  zv_host previews;
  previews.fReadPreviews = true;
  const auto preview = readWith(previews);
  ASSERT_TRUE(preview.fNegative);
  EXPECT_TRUE(preview.fNegative->IsPreview());
  EXPECT_FALSE(preview.fNegative->Stage1Image());

  zv_host raw;
  EXPECT_RAISES(kErrorUnsupportedRawFormat, readWith(raw));
  zv_host metadata;
  metadata.SetNeedsImage(false);
  const auto described = readWith(metadata);
  ASSERT_TRUE(described.fNegative);
  EXPECT_FALSE(described.fNegative->Stage1Image());
  EXPECT_EQ(described.fNegative->ModelName().Str(), "Panasonic DC-GH5");
}

TEST(ReadPanasonic, TakesTheCamerasWhiteBalanceAsLibRawDoes) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  const test::Bytes file = test::MakeRW2(kWidth, kHeight, test::EncodePanasonicClassic(mosaic).fBytes, {});
  zv_host host;
  dng_stream stream(file);
  const auto negative = ReadNegative(host, stream);
  ASSERT_TRUE(negative->HasCameraNeutral());
  const dng_vector& neutral = negative->CameraNeutral();
  const auto gains = test::LibRawSamples(file).fCameraMultipliers;
  EXPECT_NEAR(neutral[0], gains[1] / gains[0], 1e-6);
  EXPECT_NEAR(neutral[1], 1, 1e-6);
  EXPECT_NEAR(neutral[2], gains[1] / gains[2], 1e-6);
}

TEST(ReadPanasonic, OlderModelsUnpackTwelveBitSamplesAndKeepTheirTrim) {
  constexpr uint32_t width = 3170;  // The DMC-FZ8's sensor.
  constexpr uint32_t height = 1728;
  const test::Mosaic mosaic = test::SceneMosaic(width, height, 4095);
  const test::Bytes packed = test::EncodePacked12Blocks(mosaic);
  const test::Rw2Options options{.fModel = "DMC-FZ8", .fRawFormat = 0, .fBorder = {4, 20, 1720, 3110}};
  const auto read = test::ReadRaw(test::MakeRW2(width, height, packed, options), ReadPanasonic, [](zv_info&) {});
  ASSERT_TRUE(read.fNegative);
  // Columns 18 to 3113 are kept; the crop is the border within them.
  constexpr uint32_t kept = 3114 - 18;
  ASSERT_EQ(read.fSamples.size(), size_t{kept} * height);
  size_t differences = 0;
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = 0; column < kept; ++column) {
      differences += read.fSamples[size_t{row} * kept + column] != mosaic.At(row, column + 18);
    }
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 2, 1720, 2 + 3090));
}

TEST(ReadPanasonic, MakersCropBecomesTheUserCrop) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  const test::Rw2Options options{
      .fModel = "DC-GH5", .fRawFormat = 5, .fBorder = {10, 20, 110, 120}, .fCrop = {35, 20, 85, 95}};
  const auto read = test::ReadRaw(test::MakeRW2(kWidth, kHeight, test::EncodePanasonicPacked(mosaic, 12), options),
                                  ReadPanasonic, [](zv_info&) {});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->DefaultUserCropT().As_real64(), 0.25);
  EXPECT_EQ(read.fNegative->DefaultUserCropL().As_real64(), 0);
  EXPECT_EQ(read.fNegative->DefaultUserCropB().As_real64(), 0.75);
  EXPECT_EQ(read.fNegative->DefaultUserCropR().As_real64(), 0.75);
}

zv_panasonic_values Sensor(uint32_t width, uint32_t height) {
  zv_panasonic_values values;
  values.fSensorWidth = width;
  values.fSensorHeight = height;
  values.fSensorBorder = {0, 0, 1, 1};
  return values;
}

TEST(PanasonicLayout, TakesOnlyTheSizesAModelWritesAndKeepsItsTrimOnTheSensor) {
  EXPECT_TRUE(PanasonicLayout(camera::kPanasonicDMCFZ30, Sensor(3304, 2458)));
  EXPECT_FALSE(PanasonicLayout(camera::kPanasonicDMCFZ30, Sensor(3304, 1845)));
  EXPECT_FALSE(PanasonicLayout(camera::kPanasonicDMCFX150, Sensor(4500, 3330)));
  EXPECT_FALSE(PanasonicLayout(camera::kPanasonicDMCG1, Sensor(4000, 3016)));
  EXPECT_RAISES(kErrorUnsupportedSize, PanasonicLayout(camera::kPanasonicDCGH5, Sensor(70000, 3000)));
  // The camera's trim would reach 15 columns beyond the sensor.
  const auto lx100 = PanasonicLayout(camera::kPanasonicDMCLX100, Sensor(4112, 3088));
  ASSERT_TRUE(lx100);
  EXPECT_EQ(lx100->fTrim, dng_rect(0, 0, 3088, 4112));
  // Shifted borders are checked for overflow.
  zv_panasonic_values lx5 = Sensor(2968, 1914);
  lx5.fSensorBorder.fTop = INT32_MIN;
  EXPECT_RAISES(kErrorProgram, PanasonicLayout(camera::kPanasonicDMCLX5, lx5));
}

TEST(PanasonicLevels, WhiteAndExposureByModelAndISO) {
  const dng_vector none;
  dng_vector bright(3);
  bright[0] = 0.9;
  bright[1] = 1.0;
  bright[2] = 0.8;
  dng_vector dim(3);
  dim[0] = 0.6;
  dim[1] = 0.7;
  dim[2] = 0.55;
  EXPECT_EQ(PanasonicWhiteLevel(camera::kPanasonicDCGH5S, 80, none), 6500u);
  EXPECT_EQ(PanasonicBaselineChange(camera::kPanasonicDCGH5S, 80, {}), -0.4);
  EXPECT_EQ(PanasonicWhiteLevel(camera::kPanasonicDCGH5S, 400, none), 8000u);
  EXPECT_EQ(PanasonicWhiteLevel(camera::kPanasonicDMCLX7, 200, bright), 4095u);
  EXPECT_EQ(PanasonicWhiteLevel(camera::kPanasonicDMCLX7, 200, dim), 2867u);
  EXPECT_EQ(PanasonicWhiteLevel(camera::kPanasonicDMCG2, 400, dim), 3900u);

  zv_panasonic_values gh3;
  gh3.fValues18 = {512, 512, 512};
  EXPECT_DOUBLE_EQ(PanasonicBaselineChange(camera::kPanasonicDMCGH3, 200, gh3), 1);
  gh3.fValues18 = {512, 256, 512};
  EXPECT_EQ(PanasonicBaselineChange(camera::kPanasonicDMCGH3, 200, gh3), 0);
}

}  // namespace
