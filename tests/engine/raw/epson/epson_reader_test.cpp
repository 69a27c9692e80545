#include "raw/epson/epson_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/epson_bodies.h"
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

std::vector<uint8_t> WriteERF(const std::vector<uint16_t>& samples, std::string_view model = "R-D1") {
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
      .SetText(kTagModel, std::string(model))
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {double(rawOffset)});
  return builder.Finish(first);
}

/// Every body of the table, with the frame that its maker note gives (the R-D1's sensor's 3040 x 2024 samples in all)
/// centred or at the table's origin.
TEST(ReadEpson, EveryBodyUnpacksTwelveBitSamplesAsLibRawDoes) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  for (const zv_epson_body& body : EpsonBodies()) {
    SCOPED_TRACE(body.fModel);
    const auto file = WriteERF(samples, body.fModel);
    // A frame that leaves an odd margin, from which a centred crop rounds its origin down.
    const uint32_t width = body.fCropOrigin ? kWidth - 2 * body.fCropOrigin->fLeft : 3021;
    const uint32_t height = body.fCropOrigin ? kHeight - 2 * body.fCropOrigin->fTop : 2014;
    const auto read = test::ReadRaw(file, ReadEpson, [&](zv_info& info) {
      zv_shared& shared = test::SharedOf(info);
      shared.fCameraCode = body.fCode;
      shared.fEpson.fWidth = width;
      shared.fEpson.fHeight = height;
      shared.fEpson.fBlackLevels = {63, 64, 64, 65};
    });
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == samples);
    const auto left = int32_t(body.fCropOrigin ? body.fCropOrigin->fLeft : 9);
    const auto top = int32_t(body.fCropOrigin ? body.fCropOrigin->fTop : 5);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(top, left, top + int32_t(height), left + int32_t(width)));
    EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);

    const test::JudgedRaw judged = test::LibRawSamples(file);
    EXPECT_EQ(judged.fWidth, kWidth);
    EXPECT_TRUE(judged.fSamples == samples);
  }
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
