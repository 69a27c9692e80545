#include "raw/dng/dng_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <string>

#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "support/files.h"
#include "support/images.h"
#include "support/pixel_shift_dng.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 6;

RawRead ReadDNGFile(const Bytes& file, zv_host* host = nullptr) {
  return ReadRaw(file, ReadDNG, [](zv_info&) {}, host);
}

bool IsMosaic(const zv_negative& negative) {
  return negative.Stage1Image()->Planes() == 1 && negative.GetMosaicInfo() &&
         negative.GetMosaicInfo()->IsColorFilterArray();
}

double MeanOf(const dng_image& image) {
  const Pixels pixels(image);
  return std::accumulate(pixels.samples.begin(), pixels.samples.end(), 0.0) / double(pixels.samples.size());
}

/// The colour keys of a mosaic of two rows and two columns, as CFAPattern gives them, and where its pattern starts.
struct Mosaic {
  std::array<uint8_t, 4> fPattern;
  dng_point fActiveOrigin;
};

TEST(PixelShiftDNG, MergesItsFourFramesIntoRedGreenAndBlueWhereTheFilesMosaicPutsThem) {
  const Mosaic mosaics[] = {
      {{kColorKeyRed, kColorKeyGreen, kColorKeyGreen, kColorKeyBlue}, {0, 0}},
      {{kColorKeyGreen, kColorKeyRed, kColorKeyBlue, kColorKeyGreen}, {0, 0}},
      {{kColorKeyBlue, kColorKeyGreen, kColorKeyGreen, kColorKeyRed}, {0, 0}},
      {{kColorKeyGreen, kColorKeyBlue, kColorKeyRed, kColorKeyGreen}, {0, 0}},
      {{kColorKeyRed, kColorKeyGreen, kColorKeyGreen, kColorKeyBlue}, {1, 0}},
      {{kColorKeyGreen, kColorKeyRed, kColorKeyBlue, kColorKeyGreen}, {1, 1}},
  };
  for (const Mosaic& mosaic : mosaics) {
    SCOPED_TRACE(testing::Message() << "pattern " << int(mosaic.fPattern[0]) << int(mosaic.fPattern[1])
                                    << int(mosaic.fPattern[2]) << int(mosaic.fPattern[3]) << " from row "
                                    << mosaic.fActiveOrigin.v << ", column " << mosaic.fActiveOrigin.h);
    const dng_point origin = mosaic.fActiveOrigin;
    const Bytes file = PixelShiftDNG({.fEdit = [&](uint32_t, TiffDirectory& directory) {
      const auto& p = mosaic.fPattern;
      directory.Set(kTagCFAPattern, kTypeByte, {1.0 * p[0], 1.0 * p[1], 1.0 * p[2], 1.0 * p[3]});
      directory.Set(kTagActiveArea, kTypeLong, {1.0 * origin.v, 1.0 * origin.h, kHeight, kWidth});
    }});
    const RawRead read = ReadDNGFile(file);
    ASSERT_TRUE(read.fNegative);
    const zv_negative& negative = *read.fNegative;
    ASSERT_EQ(negative.Stage1Image()->Planes(), 3u);
    EXPECT_EQ(negative.ColorChannels(), 3u);
    EXPECT_EQ(negative.GetMosaicInfo(), nullptr);
    // Every plane has the mean of the main image's blacks, and its white.
    const dng_linearization_info& levels = *negative.GetLinearizationInfo();
    EXPECT_EQ(levels.fActiveArea, dng_rect(origin.v, origin.h, kHeight, kWidth));
    EXPECT_EQ(levels.fBlackLevelRepeatRows * levels.fBlackLevelRepeatCols, 1u);
    for (uint32_t plane = 0; plane < 3; ++plane) {
      EXPECT_EQ(levels.fBlackLevel[0][0][plane], 257);
      EXPECT_EQ(negative.WhiteLevel(plane), 16383u);
    }

    // The sensor moved a row down, a column right and a row up between the frames: each frame saw, over a pixel,
    // the colour that the pattern gives the cell a row or column on, and its sample there, the last repeating.
    const Pixels merged(*negative.Stage1Image());
    constexpr std::array<dng_point, 4> kMoves = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    bool same = true;
    for (uint32_t row = 0; row < kHeight; ++row) {
      for (uint32_t col = 0; col < kWidth; ++col) {
        std::array<std::vector<int32_t>, 3> seen;
        for (uint32_t f = 0; f < 4; ++f) {
          const int32_t r = int32_t(row) + kMoves[f].v;
          const int32_t c = int32_t(col) + kMoves[f].h;
          const uint8_t key = mosaic.fPattern[2 * ((r - origin.v) & 1) + ((c - origin.h) & 1)];
          seen[key].push_back(
              PixelShiftSample(f, std::min<uint32_t>(r, kHeight - 1), std::min<uint32_t>(c, kWidth - 1)));
        }
        ASSERT_EQ(seen[kColorKeyGreen].size(), 2u);
        same =
            same && merged.Level16(int32_t(row), int32_t(col), 0) == seen[kColorKeyRed].at(0) &&
            merged.Level16(int32_t(row), int32_t(col), 1) == (seen[kColorKeyGreen][0] + seen[kColorKeyGreen][1]) / 2 &&
            merged.Level16(int32_t(row), int32_t(col), 2) == seen[kColorKeyBlue].at(0);
      }
    }
    EXPECT_TRUE(same);

    // The whole road opens it as a picture of three colours, of the active area.
    zv_host host;
    dng_stream stream(file);
    EXPECT_EQ(ReadNegative(host, stream)->FullImage()->Size(), dng_point(kHeight - origin.v, kWidth - origin.h));
  }
}

TEST(PixelShiftDNG, KeepsTheOpcodeListsOfItsMainImage) {
  const RawRead read = ReadDNGFile(PixelShiftDNG({.fOpcodeList2 = ScalingOpcodeList(0.1, kHeight, kWidth)}));
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->OpcodeList2().Count(), 1u);

  // And the picture shows them.
  const auto opened = [](const Bytes& file) {
    zv_host host;
    dng_stream stream(file);
    return MeanOf(*ReadNegative(host, stream)->FullImage());
  };
  EXPECT_LT(opened(PixelShiftDNG({.fOpcodeList2 = ScalingOpcodeList(0.1, kHeight, kWidth)})),
            opened(PixelShiftDNG()) / 3);
}

TEST(PixelShiftDNG, ReadsItsTransparencyMask) {
  const RawRead read = ReadDNGFile(PixelShiftDNG({.fMask = true}));
  ASSERT_TRUE(read.fNegative);
  ASSERT_EQ(read.fNegative->Stage1Image()->Planes(), 3u);
  ASSERT_NE(read.fNegative->TransparencyMask(), nullptr);
  const Pixels mask(*read.fNegative->TransparencyMask());
  EXPECT_EQ(mask.area, dng_rect(dng_point(kHeight, kWidth)));
  EXPECT_GT(mask(0, 0), mask(0, kWidth - 1));
}

TEST(PixelShiftDNG, AtPreviewQualityReadsItsReducedRawAlone) {
  zv_host host;
  host.SetForPreview(true);
  host.SetPreferredSize(2);
  const RawRead read = ReadDNGFile(PixelShiftDNG({.fReducedRaw = true}), &host);
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->Stage1Image()->Size(), dng_point(kHeight / 2, kWidth / 2));
}

TEST(PixelShiftDNG, OpensAsAnOrdinaryDNGWithoutItsFlagOrItsFrames) {
  const PixelShiftLayout layouts[] = {
      {.fFlagged = false},
      {.fChained = 2},
      {.fChained = 0},
      {.fSubDirectories = false},
  };
  for (const PixelShiftLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << "flagged " << layout.fFlagged << ", " << layout.fChained
                                    << " chained directories, frames beneath them " << layout.fSubDirectories);
    const RawRead read = ReadDNGFile(PixelShiftDNG(layout));
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(IsMosaic(*read.fNegative));
    EXPECT_EQ(read.fSamples.front(), PixelShiftSample(0, 0, 0));
  }
}

/// With its pixels and without them.
TEST(PixelShiftDNG, IsDamagedWhereAFrameIsNotOfTheMainImagesKindSizeAndDepth) {
  struct Case {
    std::string fName;
    uint32_t fFrame;
    std::function<void(TiffDirectory&)> fEdit;
  };
  const Case cases[] = {
      {"narrower", 3, [](TiffDirectory& d) { d.Set(kTagImageWidth, kTypeLong, {kWidth - 2}); }},
      {"shorter", 1, [](TiffDirectory& d) { d.Set(kTagImageLength, kTypeLong, {kHeight - 2}); }},
      {"empty", 2, [](TiffDirectory& d) { d.Set(kTagImageWidth, kTypeLong, {0}); }},
      {"of three colours", 2,
       [](TiffDirectory& d) {
         d.Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
             .Set(kTagSamplesPerPixel, kTypeShort, {3})
             .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16});
       }},
      {"of 8 bits", 1, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {8}); }},
      {"of 17 bits", 3, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {17}); }},
      {"of floating point", 1, [](TiffDirectory& d) { d.Set(kTagSampleFormat, kTypeShort, {kSampleFormatFloat}); }},
      {"past the end of the file", 2, [](TiffDirectory& d) { d.Set(kTagStripOffsets, kTypeLong, {1e6}); }},
      {"whose strips are lost", 3, [](TiffDirectory& d) { d.Remove(kTagStripOffsets); }},
      {"whose two strips lie over one another", 1,
       [](TiffDirectory& d) {
         // The first strip's offset twice, as the builder puts the first frame's samples right after the header.
         d.Set(kTagRowsPerStrip, kTypeShort, {kHeight / 2})
             .Set(kTagStripOffsets, kTypeLong, {8, 8})
             .Set(kTagStripByteCounts, kTypeLong, {kWidth * kHeight, kWidth * kHeight});
       }},
      {"of a mosaic of two greens in a row", 0,
       [](TiffDirectory& d) { d.Set(kTagCFAPattern, kTypeByte, {0, 1, 2, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.fFrame) + " " + c.fName);
    const Bytes file = PixelShiftDNG({.fEdit = [&](uint32_t frame, TiffDirectory& directory) {
      if (frame == c.fFrame) c.fEdit(directory);
    }});
    EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(file));
    zv_host bare;
    bare.SetNeedsImage(false);
    EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(file, &bare));
  }
}

TEST(DNGReader, IsDamagedWhereItsUncompressedDataCannotHoldThePictureItClaims) {
  // A kilobyte of data for a picture of 1.2 billion pixels.
  const auto claim = [](uint32_t compression) {
    TiffBuilder builder;
    const uint32_t offset = builder.Add(Bytes(1024, 0x10));
    return builder.Finish(MinimalDNG(40000, 30000, offset).Set(kTagCompression, kTypeShort, {1.0 * compression}));
  };
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "with its pixels" : "without them");
    zv_host host;
    host.SetNeedsImage(pixels);
    EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(claim(kCompressionNone), &host));
    // Compressed data may stand for a picture of any size.
    EXPECT_RAISES(kErrorUnsupportedSize, ReadDNGFile(claim(kCompressionJPEG), &host));
  }

  // So with a reduced raw that stands in for the main image.
  const auto reducedClaim = [](uint32_t compression) {
    TiffBuilder builder;
    const uint32_t offset = builder.Add(Bytes(2 * kWidth * kHeight, 0x10));
    const uint32_t reduced = builder.Add(TiffDirectory()
                                             .Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
                                             .Set(kTagImageWidth, kTypeLong, {40000})
                                             .Set(kTagImageLength, kTypeLong, {30000})
                                             .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16})
                                             .Set(kTagCompression, kTypeShort, {1.0 * compression})
                                             .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw})
                                             .Set(kTagSamplesPerPixel, kTypeShort, {3})
                                             .Set(kTagStripOffsets, kTypeLong, {1.0 * builder.Add(Bytes(1024, 0x20))})
                                             .Set(kTagStripByteCounts, kTypeLong, {1024}));
    return builder.Finish(MinimalDNG(kWidth, kHeight, offset).Set(kTagSubIFDs, kTypeLong, {1.0 * reduced}));
  };
  zv_host preview;
  preview.SetForPreview(true);
  preview.SetPreferredSize(2);
  EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(reducedClaim(kCompressionNone), &preview));
  EXPECT_RAISES(kErrorUnsupportedSize, ReadDNGFile(reducedClaim(kCompressionJPEG), &preview));
}

}  // namespace
}  // namespace test
