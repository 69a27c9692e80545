/*
 * Checks ReadHasselblad from end to end: a described picture is written as a file, read back, and
 * its samples compared with those that went in. For uncompressed files LibRaw reads the same
 * picture as an independent judge, which catches a mistake that the test writer and the reader
 * might share. Other tests change one property of the picture at a time and check the names, the
 * levels and the exposure, or that the file is declined or refused. A null negative means that the
 * file is left to another reader, while a raised error means that it is refused.
 */
#include "raw/hasselblad/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/hasselblad_bodies.h"
#include "support/canon_files.h"
#include "support/hasselblad_files.h"
#include "support/raises.h"

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

/// A 39-megapixel back with a coated glass and a default crop of (9, 11) to (41, 55).
test::HasselbladPicture Picture() {
  return {.fWidth = kWidth,
          .fHeight = kHeight,
          .fSamples = test::MosaicSamples(kWidth, kHeight, 16),
          .fCropTop = 9,
          .fCropLeft = 11,
          .fCropHeight = 32,
          .fCropWidth = 44};
}

// Writes the picture anew on each call. Tests that also ask LibRaw write a second file from the
// same picture.
test::RawRead Read(const test::HasselbladPicture& picture) {
  return test::ReadRaw(test::WriteHasselblad(picture), ReadHasselblad, [](zv_info&) {});
}

TEST(ReadHasselblad, ReadsTheSamplesAsADngOfTheSensorCrop) {
  const auto picture = Picture();
  const auto file = test::WriteHasselblad(picture);
  const auto read = Read(picture);
  ASSERT_TRUE(read.fNegative);
  const zv_negative& negative = *read.fNegative;
  EXPECT_EQ(negative.Source(), SourceKind::kCameraRaw);
  EXPECT_EQ(negative.Metadata().SourceMIME().Str(), "image/x-hasselblad-raw");
  // These are the samples of the whole sensor: the trim to the crop is an opcode that has not run
  // yet.
  EXPECT_TRUE(read.fSamples == picture.fSamples);

  // The crop with four pixels around it, from even rows and columns: (4, 6) to (45, 59).
  const dng_linearization_info* info = negative.GetLinearizationInfo();
  // The top is 9 - 4 = 5, taken down to the even row 4, and the left is 11 - 4 = 7, taken down to
  // 6; even starts keep the phase of the mosaic. The bottom is 41 + 4 = 45 and the right 55 + 4 =
  // 59, which leaves 41 x 53. Within that area the default crop starts at 9 - 4 = 5 and 11 - 6 =
  // 5.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fActiveArea, dng_rect(0, 0, 41, 53));
  EXPECT_EQ(negative.DefaultCropOriginV().As_real64(), 5);
  EXPECT_EQ(negative.DefaultCropOriginH().As_real64(), 5);
  EXPECT_EQ(info->fWhiteLevel[0], 62914);  // 0.96 of the file's
  EXPECT_DOUBLE_EQ(negative.BaselineExposure(), -0.25);
  EXPECT_EQ(negative.ModelName().Str(), "Hasselblad 39-Coated");
  EXPECT_EQ(negative.LocalName().Str(), "Hasselblad H3D-39");
  EXPECT_NEAR(negative.ExifRecord().fFocalPlaneXResolution.As_real64(), 10000 / 6.8, 1e-3);

  const test::JudgedRaw judged = test::LibRawSamples(file);
  // Stops here if LibRaw sees another width, since the samples would then not line up.
  ASSERT_EQ(judged.fWidth, kWidth);
  EXPECT_TRUE(judged.fSamples == picture.fSamples);
}

TEST(ReadHasselblad, ReadsAStitchedSensorAsLibRawDoes) {
  // A 50-megapixel sensor, read out in two tiles that meet at column 4092.
  constexpr uint32_t kWide = 4200;
  test::HasselbladPicture picture = {.fWidth = kWide,
                                     .fHeight = 24,
                                     .fSamples = test::MosaicSamples(kWide, 24, 16),
                                     .fModelCode = 11,
                                     .fCropTop = 4,
                                     .fCropLeft = 4,
                                     .fCropHeight = 16,
                                     .fCropWidth = kWide - 8};
  const auto file = test::WriteHasselblad(picture);
  const auto read = Read(picture);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == picture.fSamples);
  EXPECT_EQ(read.fNegative->ModelName().Str(), "Hasselblad 50-Coated");
  // The correction of the tiles waits in the second list; the samples compared above do not have
  // it yet.
  ASSERT_EQ(read.fNegative->OpcodeList2().Count(), 1u);
  EXPECT_TRUE(read.fNegative->OpcodeList2().AlwaysApply());

  const test::JudgedRaw judged = test::LibRawSamples(file);
  ASSERT_EQ(judged.fWidth, kWide);
  EXPECT_TRUE(judged.fSamples == picture.fSamples);
}

/// Every sensor of the table in each layout of its samples, at an odd size that holds what the table gives of its
/// sensor: the area kept, where its halves meet and where its tiles do (the table gives no sensor's raw size), beside
/// LibRaw.
TEST(HasselbladSensors, EverySensorOpensInEachLayoutAsLibRawReadsIt) {
  for (const zv_hasselblad_sensor& sensor : HasselbladSensors()) {
    // Room for 32 columns beyond the seam, and never less than the default width.
    uint32_t width = std::max<uint32_t>(kWidth, uint32_t(sensor.fSeamColumn) + 32);
    uint32_t height = kHeight;
    if (sensor.fTiles) {
      // Tiles that meet at column 4092, for example, ask for at least 4124 columns, which becomes
      // 4125 when the width is made odd.
      width = std::max(width, uint32_t(sensor.fTiles->fColumn) + 32);
      height = std::max(height, uint32_t(sensor.fTiles->fRow) + 24);
    }
    if (sensor.fSensorCrop) {
      // The right and bottom edges are exclusive, so a picture of exactly that size holds the
      // area.
      width = std::max(width, uint32_t(sensor.fSensorCrop->r));
      height = std::max(height, uint32_t(sensor.fSensorCrop->b));
    }
    // Setting the lowest bit can only enlarge the size, so the minimums above still hold.
    width |= 1;
    height |= 1;
    for (const bool jpeg : {false, true}) {
      // A sensor of the size that its kept area needs is read in one layout: a picture of 60 million samples.
      if (jpeg && sensor.fSensorCrop) continue;
      SCOPED_TRACE(std::string(sensor.fName) + " at " + std::to_string(width) + " x " + std::to_string(height) +
                   (jpeg ? ", lossless JPEG" : ", uncompressed"));
      // The default crop lies four samples within the area kept.
      const dng_rect kept = sensor.fSensorCrop.value_or(dng_rect::OfSize(height, width));
      // A sensor's size repeats a band of rows, which is quick to write.
      std::vector<uint16_t> samples = test::MosaicSamples(width, std::min(height, 64u), 16);
      samples.resize(size_t{width} * height);
      // Each row copies the one two above it, which has the same colours of the mosaic. Row 64
      // takes row 62, row 65 takes row 63, and row 66 takes row 64, which is row 62 again. The
      // rows must be filled from the top down, as each source may itself be a copy. A picture of
      // 64 rows or fewer skips the loop.
      for (size_t row = 64; row < height; ++row) {
        std::copy_n(samples.begin() + std::ptrdiff_t((row - 2) * width), width,
                    samples.begin() + std::ptrdiff_t(row * width));
      }
      // The samples are moved into the picture, so later comparisons use picture.fSamples. The
      // margin of four samples on each side leaves room for the border that the reader keeps
      // around the crop.
      const test::HasselbladPicture picture = {.fWidth = width,
                                               .fHeight = height,
                                               .fSamples = std::move(samples),
                                               .fModelCode = sensor.fSensor,
                                               .fCropTop = uint32_t(kept.t + 4),
                                               .fCropLeft = uint32_t(kept.l + 4),
                                               .fCropHeight = uint32_t(kept.H() - 8),
                                               .fCropWidth = uint32_t(kept.W() - 8),
                                               .fLosslessJPEG = jpeg};
      const auto file = test::WriteHasselblad(picture);
      const auto read = Read(picture);
      ASSERT_TRUE(read.fNegative);
      // Checked in both layouts, whereas LibRaw judges only the uncompressed one.
      EXPECT_TRUE(read.fSamples == picture.fSamples);
      // LibRaw takes the compressed samples of these files for a coding of Hasselblad's own, not a lossless JPEG
      // frame.
      if (jpeg) continue;
      const test::JudgedRaw judged = test::LibRawSamples(file);
      ASSERT_EQ(judged.fWidth, width);
      EXPECT_TRUE(judged.fSamples == picture.fSamples);
    }
  }
}

TEST(ReadHasselblad, NamesTheSensorAndSetsItsLevels) {
  struct Case {
    const char* what;
    test::HasselbladPicture picture;
    const char* name;
    const char* localName;
    double white;
    double exposure;
  };
  // Each case starts from a fresh default picture, so no change carries over to the next.
  const auto with = [](auto change) {
    auto picture = Picture();
    change(picture);
    return picture;
  };
  // A white level of 62914 is 0.96 of 65535, rounded. The model code without a row in the sensor
  // table still opens, but under the camera's plain name, with neither a sensor size nor a coating
  // in it.
  const Case cases[] = {
      {"coating 5, a name that has its suffix", with([](auto& p) {
         // The name already ends in -39, and the local name must not repeat it. The other cases
         // start from a name without the suffix and have it appended.
         p.fCoating = 5;
         p.fUniqueModel = "Hasselblad H3D-39";
       }),
       "Hasselblad 39-Coated5", "Hasselblad H3D-39", 62914, -0.25},
      {"uncoated, a baseline exposure kept", with([](auto& p) {
         // An exposure given by the file replaces the default of -0.25; the two are not added.
         p.fCoating = 3;
         p.fBaselineExposure = 0.5;
       }),
       "Hasselblad 39-Uncoated", "Hasselblad H3D-39", 62914, 0.5},
      {"X1D at 14 bits", with([](auto& p) {
         // White goes to the full 65535 rather than to 0.96 of it, and the exposure rises by the
         // ratio of the two whites: log2(65535 / 16383) is about 2, which gives about 1.75. The
         // same model at 16 bits, in the next case, keeps the usual values.
         p.fModel = "Hasselblad X1D";
         p.fWhite = 16383;
       }),
       "Hasselblad 39-Coated", "Hasselblad H3D-39", 65535, -0.25 + std::log2(65535.0 / 16383)},
      {"X1D at 16 bits", with([](auto& p) { p.fModel = "Hasselblad X1D"; }), "Hasselblad 39-Coated",
       "Hasselblad H3D-39", 62914, -0.25},
      {"model 15 with its exposure gain", with([](auto& p) {
         // This gain lowers the exposure by one stop, from -0.25 to -1.25.
         p.fModelCode = 15;
         p.fExposureGain = 8192;
       }),
       "Hasselblad 50-15-Coated", "Hasselblad H3D-50", 62914, -1.25},
      {"a code without a row", with([](auto& p) { p.fModelCode = 10; }), "Hasselblad H3D", "", 62914, -0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = Read(c.picture);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->ModelName().Str(), c.name);
    EXPECT_EQ(read.fNegative->LocalName().Str(), c.localName);
    EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fWhiteLevel[0], c.white);
    EXPECT_NEAR(read.fNegative->BaselineExposure(), c.exposure, 1e-4);
  }
}

TEST(ReadHasselblad, LeavesOtherFilesToOtherReadersAndRefusesACalibrationFormatThatItDoesNotRead) {
  const auto with = [](auto change) {
    auto picture = Picture();
    change(picture);
    return picture;
  };
  const test::HasselbladPicture others[] = {
      with([](auto& p) { p.fDNG = true; }),
      with([](auto& p) { p.fUniqueModel = "Phase One"; }),
      with([](auto& p) {
        // Lacking a calibration is not enough by itself to have a file declined, as
        // calibration_test.cpp reads one without it; here the model code is cleared as well.
        p.fCalibration = false;
        p.fModelCode = 0;
      }),
  };
  // Declining raises nothing, so that another reader can still try the file.
  for (const auto& picture : others) EXPECT_FALSE(Read(picture).fNegative);
  // Formats up to 99 that are not read count as unsupported, whereas 100 makes the file a damaged
  // one.
  EXPECT_RAISES(kErrorUnsupportedRawFormat, Read(with([](auto& p) { p.fCalibrationFormat = 50; })));
  EXPECT_RAISES(kErrorUnsupportedRawFormat, Read(with([](auto& p) { p.fCalibrationFormat = 99; })));
  EXPECT_RAISES(kErrorBadFormat, Read(with([](auto& p) { p.fCalibrationFormat = 100; })));
}

TEST(ReadHasselblad, RefusesACropOutsideTheSensor) {
  auto picture = Picture();
  // The sensor has 48 rows. Even with the border of four the area would start at row 56, so none
  // of it lies on the sensor.
  picture.fCropTop = 60;
  picture.fCropHeight = 4;
  EXPECT_RAISES(kErrorProgram, Read(picture));
}

}  // namespace
