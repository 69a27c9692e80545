#include "raw/dng/dng_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/opcode_list.h"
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
    // The merged picture is linear already: every frame lost the mean of the main image's blacks and was scaled to
    // its white, and the picture is of the active area alone.
    const dng_linearization_info& levels = *negative.GetLinearizationInfo();
    EXPECT_EQ(levels.fActiveArea, dng_rect::OfSize(kHeight - origin.v, kWidth - origin.h));
    EXPECT_EQ(levels.fBlackLevelRepeatRows * levels.fBlackLevelRepeatCols, 1u);
    for (uint32_t plane = 0; plane < 3; ++plane) {
      EXPECT_EQ(levels.fBlackLevel[0][0][plane], 0);
      EXPECT_EQ(negative.WhiteLevel(plane), 65535u);
    }
    const auto linear = [](double sample) { return (sample - 257) / (16383 - 257) * 65535; };

    // The sensor moved a row down, a column right and a row up between the frames: each frame saw, over a pixel,
    // the colour that the pattern gives the cell a row or column on, and its sample there, the last repeating.
    const Pixels merged(*negative.Stage1Image());
    constexpr std::array<dng_point, 4> kMoves = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    double largest = 0;
    for (uint32_t row = 0; row + origin.v < kHeight; ++row) {
      for (uint32_t col = 0; col + origin.h < kWidth; ++col) {
        std::array<std::vector<double>, 3> seen;
        for (uint32_t f = 0; f < 4; ++f) {
          const int32_t r = int32_t(row) + kMoves[f].v;
          const int32_t c = int32_t(col) + kMoves[f].h;
          const uint8_t key = mosaic.fPattern[2 * (r & 1) + (c & 1)];
          seen[key].push_back(linear(PixelShiftSample(f, std::min<uint32_t>(r + origin.v, kHeight - 1),
                                                      std::min<uint32_t>(c + origin.h, kWidth - 1))));
        }
        ASSERT_EQ(seen[kColorKeyGreen].size(), 2u);
        const double expected[] = {seen[kColorKeyRed].at(0), (seen[kColorKeyGreen][0] + seen[kColorKeyGreen][1]) / 2,
                                   seen[kColorKeyBlue].at(0)};
        for (uint32_t plane = 0; plane < 3; ++plane) {
          largest = std::max(largest, std::abs(merged.Level16(int32_t(row), int32_t(col), plane) - expected[plane]));
        }
      }
    }
    EXPECT_LE(largest, 1);

    // The whole road opens it as a picture of three colours, of the active area.
    zv_host host;
    dng_stream stream(file);
    EXPECT_EQ(ReadNegative(host, stream)->FullImage()->Size(), dng_point(kHeight - origin.v, kWidth - origin.h));
  }
}

/// A list of one opcode, as a file stores it.
Bytes StoredList(uint32_t stage, std::unique_ptr<dng_opcode> opcode) {
  dng_host host;
  dng_opcode_list list(stage);
  list.Append(std::move(opcode));
  const auto block = list.Spool(host);
  return {block->Span().begin(), block->Span().end()};
}

/// Halves the plane at every pixel of its area that the pitch gives, from the top left.
std::unique_ptr<dng_opcode> HalvingGainMap(uint32_t plane, uint32_t pitch) {
  dng_gain_map map({2, 2}, {1, 1}, {}, 1);
  for (uint32_t i = 0; i < 4; ++i) map.Entry(i / 2, i % 2, 0) = 0.5f;
  return std::make_unique<dng_opcode_GainMap>(dng_area_spec{dng_rect::OfSize(kHeight, kWidth), plane, 1, pitch, pitch},
                                              map);
}

/// Where the lists were written for: 1 and 2 for one mosaic frame, the first as stored and the second as linearised,
/// and 3 for the picture of three colours. Every frame is flat; a bad sample of 0 lies at a red site of the first.
TEST(PixelShiftDNG, RunsItsOpcodeListsOneAndTwoOnEachFrameAndThreeOnTheMergedPicture) {
  static constexpr uint16_t kFlat = 8000;
  static constexpr dng_point kBad(2, 2);
  static constexpr uint32_t kGreenOnRedRows = 1;  // The Bayer phase of RGGB.
  constexpr int32_t kNone = -1;
  struct Case {
    std::string fName;
    bool fPixelShift;
    uint32_t fList;
    std::function<std::unique_ptr<dng_opcode>()> fOpcode;
    int32_t fLowered;  ///< The plane that the list lowers, the same at every pixel; the others are as without it.
    bool fBadSample = false;
  };
  const Case cases[] = {
      {"red's sites halved as stored", true, 1, [] { return HalvingGainMap(0, 2); }, 0},
      {"red's sites halved as linearised", true, 2, [] { return HalvingGainMap(0, 2); }, 0},
      {"blue halved in the merged picture", true, 3, [] { return HalvingGainMap(2, 1); }, 2},
      {"the bad sample repaired as stored", true, 1,
       [] { return std::make_unique<dng_opcode_FixBadPixelsConstant>(0, kGreenOnRedRows); }, kNone, true},
      {"the bad sample repaired as linearised", true, 2,
       [] { return std::make_unique<dng_opcode_FixBadPixelsConstant>(0, kGreenOnRedRows); }, kNone, true},
      {"an ordinary DNG's red sites halved as stored", false, 1, [] { return HalvingGainMap(0, 2); }, 0},
  };
  const auto opened = [](const PixelShiftLayout& layout) {
    const Bytes file = PixelShiftDNG(layout);
    zv_host host;
    dng_stream stream(file);
    return Pixels(*ReadNegative(host, stream)->FullImage());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.fList) + ": " + c.fName);
    PixelShiftLayout layout{.fFlagged = c.fPixelShift, .fSample = [](uint32_t, uint32_t, uint32_t) { return kFlat; }};
    const Pixels plain = opened(layout);
    if (c.fBadSample) {
      layout.fSample = [](uint32_t frame, uint32_t row, uint32_t col) {
        return frame == 0 && dng_point(int32_t(row), int32_t(col)) == kBad ? uint16_t{0} : kFlat;
      };
    }
    layout.fOpcodeLists[c.fList - 1] = StoredList(c.fList, c.fOpcode());
    const Pixels listed = opened(layout);
    ASSERT_EQ(listed.area, plain.area);
    for (uint32_t plane = 0; plane < 3; ++plane) {
      SCOPED_TRACE(plane);
      const int32_t first = listed.Level16(0, 0, plane);
      if (int32_t(plane) == c.fLowered) {
        EXPECT_LT(first, plain.Level16(0, 0, plane) - 1000);
      }
      // The merge takes the last row and column from the frames' edges repeated, where a frame's sample is of
      // another colour; the demosaic of a flat mosaic moves it by a few levels.
      const dng_rect inner = c.fPixelShift && c.fList < 3 ? dng_rect::OfSize(kHeight - 1, kWidth - 1) : listed.area;
      const int32_t tolerance = c.fPixelShift ? 1 : 8;
      bool same = true;
      for (int32_t row = 0; row < listed.area.b; ++row) {
        for (int32_t col = 0; col < listed.area.r; ++col) {
          const bool lowered = int32_t(plane) == c.fLowered && inner.Contains(dng_point(row, col));
          const int32_t expected = lowered ? first : plain.Level16(row, col, plane);
          same = same && std::abs(listed.Level16(row, col, plane) - expected) <= tolerance;
        }
      }
      EXPECT_TRUE(same);
    }
  }
}

/// The frames are linearised by the main image's levels as they are read: the merged picture is linear, and keeps
/// none of the levels to be applied again, nor the main image's masked areas. Every frame is flat.
TEST(PixelShiftDNG, LinearisesEachFrameOnceByTheMainImagesLevels) {
  static constexpr uint16_t kFlat = 8000;
  struct Case {
    std::string fName;
    std::function<void(TiffDirectory&)> fEdit;
    int32_t fLevel;  ///< Of the merged picture, (8000 - black) / (16383 - black) of 65535 as the levels give it.
  };
  std::vector<double> halves(16384);
  for (size_t i = 0; i < halves.size(); ++i) halves[i] = double(i / 2);
  const Case cases[] = {
      {"without levels of its own", [](TiffDirectory&) {}, 31467},
      {"a table that halves", [&](TiffDirectory& d) { d.Set(kTagLinearizationTable, kTypeShort, halves); }, 15211},
      {"blacks 500 higher in every column",
       [](TiffDirectory& d) { d.Set(kTagBlackLevelDeltaH, kTypeSRational, std::vector<double>(kWidth, 500)); }, 30377},
      {"blacks 500 higher in every row",
       [](TiffDirectory& d) { d.Set(kTagBlackLevelDeltaV, kTypeSRational, std::vector<double>(kHeight, 500)); }, 30377},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const Bytes file = PixelShiftDNG({.fEdit = [&](uint32_t, TiffDirectory& directory) { c.fEdit(directory); },
                                      .fSample = [](uint32_t, uint32_t, uint32_t) { return kFlat; }});
    zv_host host;
    dng_stream stream(file);
    const Pixels merged(*ReadNegative(host, stream)->FullImage());
    for (uint32_t plane = 0; plane < 3; ++plane) {
      EXPECT_NEAR(merged.Level16(0, 0, plane), c.fLevel, 1) << plane;
      EXPECT_NEAR(merged.Level16(kHeight - 1, kWidth - 1, plane), c.fLevel, 1) << plane;
    }
  }

  // A masked area above the active area: the merged picture is the active area alone, where nothing is masked.
  const RawRead read = ReadDNGFile(PixelShiftDNG({.fEdit = [](uint32_t, TiffDirectory& directory) {
    directory.Set(kTagActiveArea, kTypeLong, {1, 0, kHeight, kWidth})
        .Set(kTagMaskedAreas, kTypeLong, {0, 0, 1, kWidth});
  }}));
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fNegative->GetLinearizationInfo()->fMaskedAreas.empty());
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

/// With its pixels and without them: a frame that is damaged is not read.
TEST(PixelShiftDNG, AtPreviewQualityReadsItsReducedRawAlone) {
  const Bytes file = PixelShiftDNG({.fEdit =
                                        [](uint32_t frame, TiffDirectory& directory) {
                                          if (frame == 2) directory.Set(kTagImageWidth, kTypeLong, {kWidth - 2});
                                        },
                                    .fReducedRaw = true});
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "with its pixels" : "without them");
    zv_host host;
    host.SetForPreview(true);
    host.SetPreferredSize(2);
    host.SetNeedsImage(pixels);
    const RawRead read = ReadDNGFile(file, &host);
    ASSERT_TRUE(read.fNegative);
    if (pixels) {
      EXPECT_EQ(read.fNegative->Stage1Image()->Size(), dng_point(kHeight / 2, kWidth / 2));
    }
  }
}

/// A read without pixels judges what a read of them reads: the reduced raw that stands in for the main image where the
/// host would rather have one, or else the main image and its frames.
TEST(PixelShiftDNG, AtPreviewQualityJudgesWhatAReadOfItsPixelsWouldRead) {
  constexpr uint32_t kDamagedFrame = 2;
  const auto damagedFrame = [](uint32_t frame, TiffDirectory& directory) {
    if (frame == kDamagedFrame) directory.Set(kTagImageWidth, kTypeLong, {kWidth - 2});
  };
  struct Case {
    std::string fName;
    PixelShiftLayout fLayout;
    uint32_t fPreferredSize = 2;
    dng_error_code fRaises = kErrorNone;
    dng_point fSize = {kHeight / 2, kWidth / 2};  ///< Of the picture that the read of the pixels reads.
  };
  const Case cases[] = {
      {"a main image that cannot be decoded beside a good reduced raw",
       {.fEdit =
            [](uint32_t frame, TiffDirectory& directory) {
              if (frame == 0) directory.Set(kTagCompression, kTypeShort, {kCompressionVC5});
            },
        .fReducedRaw = true}},
      {"a host that prefers no size", {.fReducedRaw = true}, 0, kErrorNone, {kHeight, kWidth}},
      {"a host that prefers no size, and a damaged frame",
       {.fEdit = damagedFrame, .fReducedRaw = true},
       0,
       kErrorBadFormat},
      {"a mask, whose reduced raw carries one more step",
       {.fEdit = damagedFrame,
        .fMask = true,
        .fReducedRaw = true,
        .fEditReducedRaw = [](TiffDirectory& d) { d.Set(kTagCacheVersion, kTypeLong, {0x100 + 1}); }}},
      // Not a picture that opens: the frames are read.
      {"a reduced raw too wide to open, and a damaged frame",
       {.fEdit = damagedFrame,
        .fReducedRaw = true,
        .fEditReducedRaw = [](TiffDirectory& d) { d.Set(kTagImageWidth, kTypeLong, {65001}); }},
       2,
       kErrorBadFormat},
  };
  for (const Case& c : cases) {
    for (const bool pixels : {true, false}) {
      SCOPED_TRACE(c.fName + (pixels ? ", with its pixels" : ", without them"));
      zv_host host;
      host.SetForPreview(true);
      host.SetPreferredSize(c.fPreferredSize);
      host.SetNeedsImage(pixels);
      RawRead read;
      EXPECT_EQ(RaisedCode([&] { read = ReadDNGFile(PixelShiftDNG(c.fLayout), &host); }), c.fRaises);
      if (c.fRaises == kErrorNone && pixels) {
        ASSERT_TRUE(read.fNegative);
        EXPECT_EQ(read.fNegative->Stage1Image()->Size(), c.fSize);
      }
    }
  }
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
  constexpr uint32_t kEveryFrame = 4;  // The main image and the three others.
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
      {"of linear raw", 1,
       [](TiffDirectory& d) { d.Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw}); }},
      {"of grey", 3,
       [](TiffDirectory& d) { d.Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricBlackIsZero}); }},
      {"of 8 bits", 1, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {8}); }},
      {"of 17 bits", 3, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {17}); }},
      {"of 17 bits", kEveryFrame, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {17}); }},
      {"of 32 bits", kEveryFrame, [](TiffDirectory& d) { d.Set(kTagBitsPerSample, kTypeShort, {32}); }},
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
    SCOPED_TRACE((c.fFrame == kEveryFrame ? "every frame" : "frame " + std::to_string(c.fFrame)) + " " + c.fName);
    const Bytes file = PixelShiftDNG({.fEdit = [&](uint32_t frame, TiffDirectory& directory) {
      if (frame == c.fFrame || c.fFrame == kEveryFrame) c.fEdit(directory);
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
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "the reduced raw with its pixels" : "the reduced raw without them");
    zv_host preview;
    preview.SetForPreview(true);
    preview.SetPreferredSize(2);
    preview.SetNeedsImage(pixels);
    EXPECT_RAISES(kErrorBadFormat, ReadDNGFile(reducedClaim(kCompressionNone), &preview));
    EXPECT_RAISES(kErrorUnsupportedSize, ReadDNGFile(reducedClaim(kCompressionJPEG), &preview));
  }
}

}  // namespace
}  // namespace test
