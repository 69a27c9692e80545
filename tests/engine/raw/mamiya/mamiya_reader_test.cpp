#include "raw/mamiya/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "support/canon_files.h"
#include "support/images.h"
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

/// The camera's own picture, 8-bit RGB, of `width` by `height`, row by row.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> samples;
  uint32_t photometric = 2;
  uint32_t channels = 3;
  uint32_t bits = 8;
};

/// The camera's file: a small first directory with the mosaic's beneath it, and the camera's own picture beside the
/// mosaic where it is given.
std::vector<uint8_t> WriteMEF(const std::vector<uint16_t>& samples, uint32_t width = kWidth, uint32_t height = kHeight,
                              const Picture& picture = {}) {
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
  std::vector<double> below = {double(rawOffset)};
  if (!picture.samples.empty()) {
    const uint32_t pixels = builder.Add(picture.samples);
    test::TiffDirectory rgb;
    rgb.Set(kTagNewSubFileType, kTypeLong, {1})
        .Set(kTagImageWidth, kTypeLong, {double(picture.width)})
        .Set(kTagImageLength, kTypeLong, {double(picture.height)})
        .Set(kTagBitsPerSample, kTypeShort, std::vector<double>(picture.channels, picture.bits))
        .Set(kTagCompression, kTypeShort, {1})
        .Set(kTagPhotometricInterpretation, kTypeShort, {double(picture.photometric)})
        .Set(kTagSamplesPerPixel, kTypeShort, {double(picture.channels)})
        .Set(kTagRowsPerStrip, kTypeLong, {double(picture.height)})
        .Set(kTagStripOffsets, kTypeLong, {double(pixels)})
        .Set(kTagStripByteCounts, kTypeLong, {double(picture.samples.size())});
    below.push_back(builder.Add(rgb));
  }
  test::TiffDirectory first;
  first.SetText(kTagMake, "Mamiya")
      .SetText(kTagModel, "ZD")
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagOrientation, kTypeShort, {6})
      .Set(kTagSubIFDs, kTypeLong, below);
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

/// A preview may take the camera's own picture in place of the mosaic, as a rendered picture whose white is 249; the
/// read of the raw data, and a preview that wants a larger picture than the camera's, take the mosaic.
TEST(ReadMamiya, ReadsTheCamerasOwnPictureForAPreviewThatItsSizeSuits) {
  Picture picture{.width = 40, .height = 24};
  for (uint32_t i = 0; i < picture.width * picture.height * 3; ++i) picture.samples.push_back(uint8_t(i * 7 % 256));
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  const auto file = WriteMEF(samples, kWidth, kHeight, picture);
  const auto read = [&](bool forPreview, uint32_t preferredSize) {
    zv_host host;
    host.SetForPreview(forPreview);
    host.SetPreferredSize(preferredSize);
    host.SetMinimumSize(preferredSize / 2);
    return test::ReadRaw(file, ReadMamiya, Prepare, &host);
  };

  const auto preview = read(true, 40);
  ASSERT_TRUE(preview.fNegative);
  zv_negative& negative = *preview.fNegative;
  EXPECT_FALSE(negative.Stage1Image());
  EXPECT_FALSE(negative.GetMosaicInfo());
  EXPECT_TRUE(negative.Facts().fAlreadyRendered);
  ASSERT_TRUE(negative.Stage3Image());
  const test::Pixels pixels(*negative.Stage3Image());
  ASSERT_EQ(pixels.area, dng_rect(0, 0, 24, 40));
  // The camera's levels up to 249 spread over the whole range, and those above held at white.
  size_t wrong = 0;
  for (int32_t row = 0; row < 24; ++row) {
    for (int32_t col = 0; col < 40; ++col) {
      for (uint32_t plane = 0; plane < 3; ++plane) {
        const uint32_t level = picture.samples[(size_t(row) * 40 + size_t(col)) * 3 + plane];
        const auto expected = int32_t(std::lround(std::min(level, 249u) * 65535.0 / 249));
        wrong += std::abs(pixels.Level16(row, col, plane) - expected) > 1;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(negative.DefaultCropArea(), dng_rect(0, 0, 24, 40));

  for (const auto& [forPreview, preferred] : {std::pair{false, 40u}, std::pair{true, 400u}}) {
    SCOPED_TRACE(testing::Message() << (forPreview ? "preview of " : "full read of ") << preferred);
    const auto raw = read(forPreview, preferred);
    ASSERT_TRUE(raw.fNegative);
    EXPECT_TRUE(raw.fSamples == samples);
    EXPECT_EQ(raw.fNegative->WhiteLevel(), 4000u);
    EXPECT_FALSE(raw.fNegative->Facts().fAlreadyRendered);
  }
}

/// Only a picture of 8-bit RGB samples stands in for the mosaic: one of grey levels, of 16 bits or of one channel
/// leaves a preview to the mosaic.
TEST(ReadMamiya, TakesOnlyAnEightBitRGBPictureForAPreview) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  struct Case {
    const char* what;
    uint32_t photometric;
    uint32_t channels;
    uint32_t bits;
  };
  const Case cases[] = {{"grey", 1, 3, 8}, {"16 bits", 2, 3, 16}, {"one channel", 2, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture{.width = 40, .height = 24, .photometric = c.photometric, .channels = c.channels, .bits = c.bits};
    picture.samples.assign(size_t{picture.width} * picture.height * c.channels * c.bits / 8, 100);
    zv_host host;
    host.SetForPreview(true);
    host.SetPreferredSize(40);
    host.SetMinimumSize(20);
    const auto read = test::ReadRaw(WriteMEF(samples, kWidth, kHeight, picture), ReadMamiya, Prepare, &host);
    ASSERT_TRUE(read.fNegative);
    EXPECT_FALSE(read.fNegative->Facts().fAlreadyRendered);
    EXPECT_TRUE(read.fSamples == samples);
  }
}

TEST(ReadMamiya, TakesOnlyTheZD) {
  const auto file = WriteMEF(test::MosaicSamples(kWidth, kHeight, 12));
  const auto read =
      test::ReadRaw(file, ReadMamiya, [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kLeafValeo22; });
  EXPECT_FALSE(read.fNegative);
}

}  // namespace
