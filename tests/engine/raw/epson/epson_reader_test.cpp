#include "raw/epson/epson_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "support/canon_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

constexpr uint32_t kWidth = 3040;
constexpr uint32_t kHeight = 2024;

/// Ten samples in sixteen bytes: five pairs of three bytes, the first sample's high bits first, and a spare byte.
std::vector<uint8_t> Pack(const std::vector<uint16_t>& samples, uint32_t width) {
  std::vector<uint8_t> bytes;
  for (size_t start = 0; start < samples.size(); start += width) {
    for (uint32_t group = 0; group < (width + 9) / 10; ++group) {
      for (uint32_t pair = 0; pair < 5; ++pair) {
        const uint32_t col = group * 10 + pair * 2;
        const uint32_t a = col < width ? samples[start + col] : 0;
        const uint32_t b = col + 1 < width ? samples[start + col + 1] : 0;
        bytes.insert(bytes.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
      }
      bytes.push_back(0);
    }
  }
  return bytes;
}

std::vector<uint8_t> WriteERF(const std::vector<uint16_t>& samples) {
  test::TiffBuilder builder;
  const auto packed = Pack(samples, kWidth);
  const uint32_t data = builder.Add(packed);
  test::TiffDirectory raw;
  raw.Set(kTagImageWidth, kTypeLong, {kWidth})
      .Set(kTagImageLength, kTypeLong, {kHeight})
      .Set(kTagBitsPerSample, kTypeShort, {12})
      .Set(kTagCompression, kTypeShort, {32769})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(packed.size())})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .SetBytes(kTagCFAPattern, kTypeByte, {0, 1, 1, 2});
  const uint32_t rawOffset = builder.Add(raw);
  test::TiffDirectory first;
  first.SetText(kTagMake, "SEIKO EPSON CORP.")
      .SetText(kTagModel, "R-D1")
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {double(rawOffset)});
  return builder.Finish(first);
}

TEST(ReadEpson, UnpacksTwelveBitSamplesAsLibRawDoes) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  const auto file = WriteERF(samples);
  const auto read = test::ReadRaw(file, ReadEpson, [](zv_info& info) {
    zv_shared& shared = test::SharedOf(info);
    shared.fCameraCode = camera::kEpsonRD1;
    shared.fEpson.fWidth = 3021;
    shared.fEpson.fHeight = 2014;
    shared.fEpson.fBlackLevels = {63, 64, 64, 65};
  });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  // Centred: an odd difference of width rounds the origin down.
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(5, 9, 5 + 2014, 9 + 3021));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);

  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, kWidth);
  EXPECT_TRUE(judged.fSamples == samples);
}

TEST(ReadEpson, TakesOnlyItsOwnModelsWithAFittingMosaic) {
  const auto file = WriteERF(test::MosaicSamples(kWidth, kHeight, 12));
  const auto readAs = [&](uint32_t code, uint32_t width) {
    return test::ReadRaw(file, ReadEpson, [&](zv_info& info) {
             test::SharedOf(info).fCameraCode = code;
             test::SharedOf(info).fEpson.fWidth = width;
             test::SharedOf(info).fEpson.fHeight = 2000;
           }).fNegative != nullptr;
  };
  EXPECT_TRUE(readAs(camera::kEpsonRD1x, 3000));
  EXPECT_FALSE(readAs(camera::kContaxNDigital, 3000));
  // A file of the camera's whose raw data are narrower than its frame, or whose maker note gives none, is damaged.
  EXPECT_RAISES(kErrorBadFormat, readAs(camera::kEpsonRD1, kWidth + 2));
  EXPECT_RAISES(kErrorBadFormat, readAs(camera::kEpsonRD1, 0));
}

}  // namespace
