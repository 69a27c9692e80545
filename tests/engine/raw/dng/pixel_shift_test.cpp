#include "raw/dng/dng_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 6;
constexpr uint32_t kTagPentaxPixelShift = 0x0243;

uint16_t Sample(uint32_t frame, uint32_t row, uint32_t col) { return uint16_t(1000 + 2000 * frame + 40 * row + col); }

struct Layout {
  bool fSubDirectories = true;        ///< Each of the chained directories holds a frame beneath it.
  uint32_t fLastFrameWidth = kWidth;  ///< Of the fourth frame.
};

/// A pixel shift as the camera writes it into a DNG: the first frame in the main image, each of the others beneath
/// a directory of its own chained after the first, and the maker note, which flags the capture, in the private data.
Bytes PixelShiftDNG(const Layout& layout = {}) {
  TiffBuilder builder;
  std::array<uint32_t, 4> offsets{};
  for (uint32_t f = 0; f < 4; ++f) {
    const uint32_t width = f == 3 ? layout.fLastFrameWidth : kWidth;
    Bytes data;
    for (uint32_t row = 0; row < kHeight; ++row) {
      for (uint32_t col = 0; col < width; ++col) {
        const uint16_t sample = Sample(f, row, col);
        data.push_back(uint8_t(sample));
        data.push_back(uint8_t(sample >> 8));
      }
    }
    offsets[f] = builder.Add(data);
  }
  const auto frame = [&](uint32_t f) {
    const uint32_t width = f == 3 ? layout.fLastFrameWidth : kWidth;
    return MinimalDNG(width, kHeight, offsets[f])
        .Remove(kTagDNGVersion)
        .Remove(kTagColorMatrix1)
        .Set(kTagBlackLevelRepeatDim, kTypeShort, {2, 2})
        .Set(kTagBlackLevel, kTypeShort, {256, 256, 258, 258})
        .Set(kTagWhiteLevel, kTypeShort, {16383});
  };

  // Each chained directory is a small picture of its own, with its frame beneath it.
  const Bytes thumbnail(3, 0x80);
  uint32_t next = 0;
  for (uint32_t f = 3; f >= 1; --f) {
    TiffDirectory chained;
    chained.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
        .Set(kTagImageWidth, kTypeLong, {1})
        .Set(kTagImageLength, kTypeLong, {1})
        .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagStripOffsets, kTypeLong, {1.0 * builder.Add(thumbnail)})
        .Set(kTagStripByteCounts, kTypeLong, {3});
    if (layout.fSubDirectories) chained.Set(kTagSubIFDs, kTypeLong, {1.0 * builder.Add(frame(f))});
    next = builder.Add(chained, next);
  }

  // The maker note as the camera stores it in the private data: its name, its byte order (big-endian, as the camera's
  // notes are), and offsets counted from the start of the name.
  TiffDirectory note;
  std::vector<uint8_t> pixelShift(140);
  pixelShift[0] = 1;
  note.SetBytes(kTagPentaxPixelShift, kTypeUndefined, pixelShift);
  Bytes privateData = {'P', 'E', 'N', 'T', 'A', 'X', ' ', 0, 'M', 'M'};
  const Bytes directory = note.Encode(uint32_t(privateData.size()), true);
  privateData.insert(privateData.end(), directory.begin(), directory.end());

  TiffDirectory first = MinimalDNG(kWidth, kHeight, offsets[0])
                            .Set(kTagBlackLevelRepeatDim, kTypeShort, {2, 2})
                            .Set(kTagBlackLevel, kTypeShort, {256, 256, 258, 258})
                            .Set(kTagWhiteLevel, kTypeShort, {16383})
                            .SetText(kTagMake, "PENTAX")
                            .SetBytes(kTagDNGPrivateData, kTypeByte, privateData);
  return builder.Finish(first, next);
}

RawRead ReadDNGFile(const Bytes& file) {
  return ReadRaw(file, ReadDNG, [](zv_info&) {});
}

TEST(PixelShiftDNG, MergesItsFourFramesIntoRedGreenAndBlue) {
  const Bytes file = PixelShiftDNG();
  const RawRead read = ReadDNGFile(file);
  ASSERT_TRUE(read.fNegative);
  const zv_negative& negative = *read.fNegative;
  ASSERT_EQ(negative.Stage1Image()->Planes(), 3u);
  EXPECT_EQ(negative.ColorChannels(), 3u);
  EXPECT_EQ(negative.GetMosaicInfo(), nullptr);
  // Every plane has the mean of the main image's blacks, and its white.
  const dng_linearization_info& levels = *negative.GetLinearizationInfo();
  EXPECT_EQ(levels.fBlackLevelRepeatRows * levels.fBlackLevelRepeatCols, 1u);
  for (uint32_t plane = 0; plane < 3; ++plane) {
    EXPECT_EQ(levels.fBlackLevel[0][0][plane], 257);
    EXPECT_EQ(negative.WhiteLevel(plane), 16383u);
  }

  // Frame 0 has red at each even cell of even rows; the sensor then moved a row down, a column right and a row up, so
  // each colour over a pixel was seen by the frame whose filter put it there, a row or column on, the last repeating.
  const Pixels merged(*negative.Stage1Image());
  const auto seen = [](uint32_t f, uint32_t row, uint32_t col) {
    const uint32_t r = std::min(row + (f == 1 || f == 2 ? 1 : 0), kHeight - 1);
    const uint32_t c = std::min(col + (f == 2 || f == 3 ? 1 : 0), kWidth - 1);
    return int32_t{Sample(f, r, c)};
  };
  for (uint32_t row = 0; row < kHeight; ++row) {
    for (uint32_t col = 0; col < kWidth; ++col) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
      const uint32_t red = (row & 1) != 0 ? ((col & 1) != 0 ? 2 : 1) : ((col & 1) != 0 ? 3 : 0);
      const int32_t green = (seen((red + 1) % 4, row, col) + seen((red + 3) % 4, row, col)) / 2;
      EXPECT_EQ(merged.Level16(int32_t(row), int32_t(col), 0), seen(red, row, col));
      EXPECT_EQ(merged.Level16(int32_t(row), int32_t(col), 1), green);
      EXPECT_EQ(merged.Level16(int32_t(row), int32_t(col), 2), seen((red + 2) % 4, row, col));
    }
  }

  // The whole road opens it as a picture of three colours.
  zv_host host;
  dng_stream stream(file);
  EXPECT_EQ(ReadNegative(host, stream)->FullImage()->Size(), dng_point(kHeight, kWidth));
}

TEST(PixelShiftDNG, WithoutItsFramesOpensAsAnOrdinaryDNG) {
  const RawRead read = ReadDNGFile(PixelShiftDNG({.fSubDirectories = false}));
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->Stage1Image()->Planes(), 1u);
  ASSERT_NE(read.fNegative->GetMosaicInfo(), nullptr);
  EXPECT_TRUE(read.fNegative->GetMosaicInfo()->IsColorFilterArray());
  EXPECT_EQ(read.fSamples.front(), Sample(0, 0, 0));
}

TEST(PixelShiftDNG, RefusesFramesOfUnequalSizes) {
  EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(PixelShiftDNG({.fLastFrameWidth = kWidth - 2})));
}

}  // namespace
}  // namespace test
