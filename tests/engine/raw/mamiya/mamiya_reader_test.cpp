#include "raw/mamiya/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "support/canon_files.h"
#include "support/tiff_builder.h"

namespace {

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 32;

/// Twelve-bit samples, packed two to three bytes, the first's high bits first.
std::vector<uint8_t> Pack12(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    const uint32_t a = samples[i], b = samples[i + 1];
    bytes.insert(bytes.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
  }
  return bytes;
}

/// The camera's file: a small first directory with the mosaic's beneath it.
std::vector<uint8_t> WriteMEF(const std::vector<uint16_t>& samples, uint32_t width = kWidth,
                              uint32_t height = kHeight) {
  test::TiffBuilder builder(/*bigEndian=*/true);
  const auto packed = Pack12(samples);
  const uint32_t data = builder.Add(packed);
  test::TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {double(width)})
      .Set(kTagImageLength, kTypeLong, {double(height)})
      .Set(kTagBitsPerSample, kTypeShort, {12})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(height)})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(packed.size())})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .SetBytes(kTagCFAPattern, kTypeByte, {0, 1, 1, 2});
  const uint32_t rawOffset = builder.Add(raw);
  test::TiffDirectory first;
  first.SetText(kTagMake, "Mamiya")
      .SetText(kTagModel, "ZD")
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagOrientation, kTypeShort, {6})
      .Set(kTagSubIFDs, kTypeLong, {double(rawOffset)});
  return builder.Finish(first);
}

void Prepare(zv_info& info) {
  zv_shared& shared = test::SharedOf(info);
  shared.fCameraCode = camera::kMamiyaZD;
  shared.fMamiya.fBlackLevels = {60, 61, 62, 63};
}

TEST(ReadMamiya, UnpacksTheMosaicOfTheSecondDirectory) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  const auto file = WriteMEF(samples);
  const auto read = test::ReadRaw(file, ReadMamiya, Prepare);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 4, kHeight - 4, kWidth - 4));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4000u);

  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, kWidth);
  EXPECT_TRUE(judged.fSamples == samples);
}

/// Every body of the table (the table gives no raw size) at sizes that end part way through a group of 8, 16 or 64
/// samples and at odd heights, beside LibRaw; the rows hold an even number of samples, which pack into whole bytes.
TEST(MamiyaBodies, EveryBodyOpensAtSizesThatAreNoMultipleOfAGroupAsLibRawReadsIt) {
  for (const zv_mamiya_body& body : MamiyaBodies()) {
    for (const auto& [width, height] : {std::pair{50u, 33u}, {302u, 35u}, {1030u, 32u}}) {
      SCOPED_TRACE(std::string(body.fModel) + " at " + std::to_string(width) + " x " + std::to_string(height));
      const auto samples = test::MosaicSamples(width, height, 12);
      const auto file = WriteMEF(samples, width, height);
      const auto read = test::ReadRaw(file, ReadMamiya, [&](zv_info& info) {
        Prepare(info);
        test::SharedOf(info).fCameraCode = body.fCode;
      });
      ASSERT_TRUE(read.fNegative);
      EXPECT_TRUE(read.fSamples == samples);
      const auto border = int32_t(body.fBorder);
      EXPECT_EQ(read.fNegative->DefaultCropArea(),
                dng_rect(border, border, int32_t(height) - border, int32_t(width) - border));
      const test::JudgedRaw judged = test::LibRawSamples(file);
      EXPECT_EQ(judged.fWidth, width);
      EXPECT_TRUE(judged.fSamples == samples);
    }
  }
}

TEST(ReadMamiya, DividesTheNeutralByTheCameraBalance) {
  const auto file = WriteMEF(test::MosaicSamples(kWidth, kHeight, 12));
  const auto read = test::ReadRaw(file, ReadMamiya, [](zv_info& info) {
    Prepare(info);
    zv_shared& shared = test::SharedOf(info);
    shared.fMamiya.fWhiteBalance = {2, 4};
    shared.fAsShotNeutral = dng_vector_3(0.5, 1, 0.8);
  });
  ASSERT_TRUE(read.fNegative);
  const dng_matrix& calibration = read.fNegative->CameraCalibration1();
  // Stored in steps of 1/10000.
  EXPECT_NEAR(calibration[0][0], 1.13671875 / 2, 1e-4);
  EXPECT_NEAR(calibration[2][2], 1.35546875 / 4, 1e-4);
}

TEST(ReadMamiya, TakesOnlyTheZD) {
  const auto file = WriteMEF(test::MosaicSamples(kWidth, kHeight, 12));
  const auto read =
      test::ReadRaw(file, ReadMamiya, [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kLeafValeo22; });
  EXPECT_FALSE(read.fNegative);
}

}  // namespace
