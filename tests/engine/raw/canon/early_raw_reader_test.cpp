/*
 * Wraps a lossless JPEG frame in a TIFF file and checks what ReadCanonRaw makes of it: the
 * samples, the crop, the baseline exposure, and which files it declines or calls damaged.
 * WriteEarlyRaw codes the mosaic and returns the file with the offset of its raw data. ReadEarly
 * then passes the bytes to the reader and sets the camera code and that offset directly, so the
 * tests use the two helpers as a pair.
 */
#include "raw/canon/early_raw_reader.h"

#include <gtest/gtest.h>

#include "../reading.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/canon_bodies.h"
#include "support/canon_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

constexpr uint32_t kWidth = 2496;
constexpr uint32_t kHeight = 1662;

struct EarlyFile {
  std::vector<uint8_t> fBytes;
  // No tag of the written file holds this offset, so it travels beside the bytes for ReadEarly to
  // set.
  uint32_t fRawOffset;
};

/// The EOS-1D's.
constexpr CanonEarlyRaw kEOS1D = {kWidth, kHeight, 16, 7, 2464, 1648, 100};

/// Each row of the frame holds two rows of the mosaic, as two components.
EarlyFile WriteEarlyRaw(std::vector<uint16_t> samples, uint32_t iso, size_t padding = 0x80000,
                        const CanonEarlyRaw& body = kEOS1D, const std::string& model = "Canon EOS-1D") {
  // The samples stay in raster order: at a width of 2496, each frame row takes the next 4992 of
  // them, so its columns 0 to 1247 hold one mosaic row in pairs and columns 1248 to 2495 the row
  // below. The height is halved, so it has to be even.
  const dng_pixel_buffer pixels(dng_rect::OfSize(body.fHeight / 2, body.fWidth), 0, 2, PixelType::kUint16,
                                PlanarConfiguration::kInterleaved, samples.data());
  dng_memory_stream jpeg;
  LosslessJPEGEncode(pixels, 12, jpeg);
  jpeg.Flush();
  std::vector<uint8_t> data = jpeg.AsVector();
  // This only ever lengthens the data: a padding below the stream's own size, such as 0, leaves
  // the stream whole.
  data.resize(std::max(data.size(), padding));

  test::TiffBuilder builder;
  const uint32_t rawOffset = builder.Add(data);
  test::TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(iso)})
      .Set(kTagPixelXDimension, kTypeLong, {double(body.fCropWidth)})
      .Set(kTagPixelYDimension, kTypeLong, {double(body.fCropHeight)});
  // Added before the main directory, which has to hold its offset.
  const uint32_t exifOffset = builder.Add(exif);
  test::TiffDirectory first;
  first.SetText(kTagMake, "Canon")
      .SetText(kTagModel, model)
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
  // Top and left come first: the crop spans rows 7 to 1654 and columns 16 to 2479.
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(7, 16, 7 + 1648, 16 + 2464));
  // This model renders its pictures at ISO 100 darker.
  EXPECT_DOUBLE_EQ(read.fNegative->BaselineExposure(), -0.65);
  EXPECT_DOUBLE_EQ(ReadEarly(WriteEarlyRaw(samples, 200)).fNegative->BaselineExposure(), 0);
}

TEST(ReadCanonRaw, TakesOnlyItsModelsAndCallsOneWithoutRoomForItsDataDamaged) {
  const auto samples = std::vector<uint16_t>(size_t{kWidth} * kHeight, 200);
  // Flat samples code to a short stream, and a padding of 0 does not make up for it. That is an
  // error, while a code of another model below just yields no negative.
  EXPECT_RAISES(kErrorBadFormat, ReadEarly(WriteEarlyRaw(samples, 100, 0)));
  EXPECT_FALSE(ReadEarly(WriteEarlyRaw(samples, 100), camera::kCanonEOS1Ds).fNegative);
  EXPECT_FALSE(ReadEarly(WriteEarlyRaw(samples, 100), camera::kCanonEOS30D).fNegative);
}

/// Every body of the tables that writes the earliest raw files opens one of its sensor's size, with the samples that
/// were coded. LibRaw reads none of the tests' files of these bodies, which lack the maker note that places the raw
/// data.
TEST(ReadCanonRaw, EveryBodyOpensItsRawAtItsSize) {
  uint32_t bodies = 0;
  for (const zv_canon_body& body : CanonBodies()) {
    if (!body.fEarlyRaw) continue;
    ++bodies;
    const CanonEarlyRaw& raw = *body.fEarlyRaw;
    SCOPED_TRACE(body.fModel);
    const auto samples = test::PlaceSamples(raw.fWidth, raw.fHeight, 12);
    const auto file = WriteEarlyRaw(samples, 200, 0x80000, raw, "Canon " + std::string(body.fModel));
    const auto read = ReadEarly(file, body.fCode);
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == samples);
    const auto h = static_cast<int32_t>(raw.fCropH);
    const auto v = static_cast<int32_t>(raw.fCropV);
    EXPECT_EQ(read.fNegative->DefaultCropArea(),
              dng_rect(v, h, v + static_cast<int32_t>(raw.fCropHeight), h + static_cast<int32_t>(raw.fCropWidth)));
  }
  // Keeps the loop from passing without having opened a body; another early body in the tables
  // needs a higher count here.
  EXPECT_EQ(bodies, 2u);
}

}  // namespace
