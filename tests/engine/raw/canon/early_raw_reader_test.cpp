#include "raw/canon/early_raw_reader.h"

#include <gtest/gtest.h>

#include "../reading.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "raw/camera_data/camera_codes.h"
#include "support/canon_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

constexpr uint32_t kWidth = 2496;
constexpr uint32_t kHeight = 1662;

struct EarlyFile {
  std::vector<uint8_t> fBytes;
  uint32_t fRawOffset;
};

/// Each row of the frame holds two rows of the mosaic, as two components.
EarlyFile WriteEarlyRaw(std::vector<uint16_t> samples, uint32_t iso, size_t padding = 0x80000) {
  const dng_pixel_buffer pixels(dng_rect::OfSize(kHeight / 2, kWidth), 0, 2, PixelType::kUint16,
                                PlanarConfiguration::kInterleaved, samples.data());
  dng_memory_stream jpeg;
  LosslessJPEGEncode(pixels, 12, jpeg);
  jpeg.Flush();
  std::vector<uint8_t> data = jpeg.AsVector();
  data.resize(std::max(data.size(), padding));

  test::TiffBuilder builder;
  const uint32_t rawOffset = builder.Add(data);
  test::TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(iso)})
      .Set(kTagPixelXDimension, kTypeLong, {2464})
      .Set(kTagPixelYDimension, kTypeLong, {1648});
  const uint32_t exifOffset = builder.Add(exif);
  test::TiffDirectory first;
  first.SetText(kTagMake, "Canon")
      .SetText(kTagModel, "Canon EOS-1D")
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  return {builder.Finish(first), rawOffset};
}

test::RawRead ReadEarly(const EarlyFile& file, uint32_t code = camera::kCanonEOS1D) {
  return test::ReadRaw(file.fBytes, ReadCanonRaw, [&](zv_info& info) {
    test::SharedOf(info).fCameraCode = code;
    test::SharedOf(info).fCanon.fRawDataOffset = file.fRawOffset;
  });
}

TEST(ReadCanonRaw, DecodesPairsOfRowsFromTheLosslessFrame) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 12);
  const auto read = ReadEarly(WriteEarlyRaw(samples, 100));
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(7, 16, 7 + 1648, 16 + 2464));
  // This model renders its pictures at ISO 100 darker.
  EXPECT_DOUBLE_EQ(read.fNegative->BaselineExposure(), -0.65);
  EXPECT_DOUBLE_EQ(ReadEarly(WriteEarlyRaw(samples, 200)).fNegative->BaselineExposure(), 0);
}

TEST(ReadCanonRaw, TakesOnlyItsModelsAndCallsOneWithoutRoomForItsDataDamaged) {
  const auto samples = std::vector<uint16_t>(size_t{kWidth} * kHeight, 200);
  EXPECT_RAISES(kErrorBadFormat, ReadEarly(WriteEarlyRaw(samples, 100, 0)));
  EXPECT_FALSE(ReadEarly(WriteEarlyRaw(samples, 100), camera::kCanonEOS1Ds).fNegative);
  EXPECT_FALSE(ReadEarly(WriteEarlyRaw(samples, 100), camera::kCanonEOS30D).fNegative);
}

}  // namespace
