#include "raw/canon/cr2_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../raw_judge.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/canon/white_shift.h"
#include "raw/file_info.h"
#include "support/canon_files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

struct Read {
  std::unique_ptr<zv_negative> fNegative;
  std::vector<uint16_t> fSamples;
};

/// Reads the file with the camera code and maker-note values that a test gives.
Read ReadCR2(const std::vector<uint8_t>& file, uint32_t code, const zv_canon_values& canon = {},
             uint32_t saveDNGVersion = 0, uint32_t threads = 0) {
  zv_host host;
  host.SetSaveDNGVersion(saveDNGVersion);
  if (threads != 0) host.SetThreadCount(threads);
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  shared.fCameraCode = code;
  shared.fCanon = canon;
  Read read{ReadCanonCR2(host, stream, info), {}};
  if (!read.fNegative || !read.fNegative->Stage1Image()) return read;
  const dng_image& image = *read.fNegative->Stage1Image();
  const test::Pixels pixels(image);
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    for (int32_t col = 0; col < static_cast<int32_t>(image.Width()); ++col) {
      read.fSamples.push_back(static_cast<uint16_t>(pixels.Level16(row, col)));
    }
  }
  return read;
}

/// A model's frame: its sensor size, components, depth and slices.
test::CR2Picture PictureOf(std::string model, uint32_t width, uint32_t height, uint32_t components, uint32_t bits,
                           uint32_t slices, uint32_t sliceWidth) {
  test::CR2Picture picture{.fModel = std::move(model),
                           .fWidth = width,
                           .fHeight = height,
                           .fComponents = components,
                           .fBits = bits,
                           .fSlices = slices,
                           .fSliceWidth = sliceWidth};
  picture.fSamples = test::MosaicSamples(width, height, bits);
  return picture;
}

TEST(ReadCanonCR2, DecodesSlicedLosslessDataAsLibRawDoes) {
  struct Case {
    test::CR2Picture fPicture;
    uint32_t fCode;
    dng_rect fCrop;  ///< Within the active area.
  };
  // Two and four components to a frame, one and two full slices.
  const Case cases[] = {
      {PictureOf("Canon EOS 40D", 3944, 2622, 2, 14, 1, 1952), camera::kCanonEOS40D,
       dng_rect(5, 10, 5 + 2592, 10 + 3888)},
      {PictureOf("Canon EOS 5D Mark II", 5792, 3804, 4, 14, 2, 1936), camera::kCanonEOS5DMarkII,
       dng_rect(5, 10, 5 + 3744, 10 + 5616)},
  };
  for (const Case& c : cases) {
    const auto file = test::WriteCR2(c.fPicture);
    const Read read = ReadCR2(file, c.fCode);
    ASSERT_TRUE(read.fNegative) << c.fPicture.fModel;
    EXPECT_TRUE(read.fSamples == c.fPicture.fSamples) << c.fPicture.fModel;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    EXPECT_EQ(judged.fWidth, c.fPicture.fWidth);
    EXPECT_TRUE(judged.fSamples == c.fPicture.fSamples) << c.fPicture.fModel;

    const zv_negative& negative = *read.fNegative;
    EXPECT_EQ(negative.DefaultCropArea(), c.fCrop) << c.fPicture.fModel;
    EXPECT_STREQ(negative.Metadata().SourceMIME().Get(), "image/x-canon-cr2");
  }
}

/// With its first directory's link to the others lost, a file that is marked as a CR2 is damaged; a TIFF that a
/// converter made of one, which keeps the camera's maker note, is left to the TIFF reader.
TEST(ReadCanonCR2, CallsACR2WhoseDirectoriesAreLostDamaged) {
  auto file = test::WriteCR2(PictureOf("Canon EOS 30D", 3504, 2336, 2, 12, 1, 1728));
  const auto word = [&](size_t at, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t{file[at + i]} << (8 * i);
    return value;
  };
  const uint32_t first = word(4, 4);
  const size_t next = first + 2 + 12 * size_t{word(first, 2)};
  std::fill_n(file.begin() + ptrdiff_t(next), 4, 0);
  EXPECT_RAISES(kErrorBadFormat, ReadCR2(file, camera::kCanonEOS30D));
  constexpr size_t kMark = 8;
  std::fill_n(file.begin() + kMark, 3, 0);
  EXPECT_FALSE(ReadCR2(file, camera::kCanonEOS30D).fNegative);
}

// One thread: many more bands than the writer has buffers, put by a second thread or by the decoder's own. Eight: the
// codes decoded in pieces.
TEST(ReadCanonCR2, ThreadsThatPutTheBandsGiveWhatOneDecodesAndStopAtAFailure) {
  const test::CR2Picture picture = PictureOf("Canon EOS 30D", 3596, 2360, 2, 12, 1, 1798);
  const auto file = test::WriteCR2(picture);
  auto damaged = file;
  // The first table becomes one of AC codes, which the decoder refuses once it has begun.
  const auto table = std::ranges::search(damaged, std::vector<uint8_t>{0xFF, 0xC4}).begin();
  ASSERT_NE(table, damaged.end());
  table[4] = 0x10;
  for (const uint32_t threads : {1, 8}) {
    const Read read = ReadCR2(file, camera::kCanonEOS30D, {}, 0, threads);
    ASSERT_TRUE(read.fNegative) << threads;
    EXPECT_TRUE(read.fSamples == picture.fSamples) << threads;
    EXPECT_RAISES(kErrorBadFormat, ReadCR2(damaged, camera::kCanonEOS30D, {}, 0, threads));
  }
}

}  // namespace

namespace {

TEST(ReadCanonCR2, KeepsTheSecondDualPixelFrameOnlyForADNGOfTheRawData) {
  test::CR2Picture picture = PictureOf("Canon EOS 5D Mark IV", 6880, 4544, 2, 14, 2, 3440);
  picture.fRowsPerFrameRow = 2;
  picture.fSecondFrame = test::MosaicSamples(6880, 4544, 12);
  const auto file = test::WriteCR2(picture);
  zv_canon_values canon;
  canon.fHasSensorInfo = true;
  canon.fSensorWidth = 6880;
  canon.fSensorHeight = 4544;
  canon.fSensorBorder = {.fTop = 100, .fLeft = 200, .fBottom = 4479, .fRight = 6919 - 148};
  for (const uint32_t version : {0u, uint32_t{kDNGVersion1_4}}) {
    const Read read = ReadCR2(file, camera::kCanonEOS5DMarkIV, canon, version);
    ASSERT_TRUE(read.fNegative);
    const dng_image& image = *read.fNegative->Stage1Image();
    ASSERT_EQ(image.Planes(), version == 0 ? 1u : 2u);
    EXPECT_TRUE(read.fSamples == picture.fSamples);
    if (version == 0) continue;
    const test::Pixels pixels(image);
    size_t wrong = 0;
    for (int32_t row = 0; row < 4544; ++row) {
      for (int32_t col = 0; col < 6880; ++col)
        wrong += pixels.Level16(row, col, 1) != picture.fSecondFrame[row * 6880 + col];
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(ApplyCanonWhiteShift, MovesTheNeutralTowardsBlueAndMagenta) {
  const Read read =
      ReadCR2(test::WriteCR2(PictureOf("Canon EOS 40D", 3944, 2622, 2, 14, 1, 1952)), camera::kCanonEOS40D);
  ASSERT_TRUE(read.fNegative);
  const auto shifted = [&](double blueAmber, double greenMagenta) {
    zv_shared shared;
    shared.fAsShotNeutral = dng_vector_3(0.5, 1, 0.7);
    ApplyCanonWhiteShift(*read.fNegative, shared, blueAmber, greenMagenta);
    return shared.fAsShotNeutral;
  };
  const dng_vector none = shifted(0, 0);
  EXPECT_DOUBLE_EQ(none[0], 0.5);
  EXPECT_DOUBLE_EQ(none[2], 0.7);
  // A bluer light gives the camera more blue against red; a more magenta one less green against both.
  const dng_vector bluer = shifted(3, 0);
  EXPECT_GT(bluer[2] / bluer[0], 0.7 / 0.5 * 1.01);
  const dng_vector magenta = shifted(0, 3);
  EXPECT_LT(magenta[1] / (magenta[0] + magenta[2]), 1 / 1.2 * 0.99);
}

TEST(ReadCanonCR2, TakesTheAspectCropOfTheMakerNoteWhereItFits) {
  const auto file = test::WriteCR2(PictureOf("Canon EOS 40D", 3944, 2622, 2, 14, 1, 1952));
  const auto cropOf = [&](int32_t width) {
    zv_canon_values canon;
    canon.fCropLeft = 100;
    canon.fCropTop = 50;
    canon.fCropWidth = width;
    canon.fCropHeight = 2000;
    return ReadCR2(file, camera::kCanonEOS40D, canon).fNegative->DefaultCropArea();
  };
  EXPECT_EQ(cropOf(3000), dng_rect(55, 110, 55 + 2000, 110 + 3000));
  // Wider than the sensor: the camera's own crop stays.
  EXPECT_EQ(cropOf(5000), dng_rect(5, 10, 5 + 2592, 10 + 3888));
}

}  // namespace

namespace {

/// Luminance that differs from pixel to pixel, and chroma of grey, for which red, green and blue equal luminance.
test::SmallRawPicture GreySmallRaw(std::string model, uint32_t width, uint32_t height, uint32_t slices,
                                   uint32_t sliceWidth, uint32_t interleave, uint16_t grey) {
  test::SmallRawPicture picture{.fModel = std::move(model),
                                .fWidth = width,
                                .fHeight = height,
                                .fSlices = slices,
                                .fSliceWidth = sliceWidth,
                                .fInterleave = interleave};
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t col = 0; col < width; ++col) {
      picture.fYCC.push_back({static_cast<uint16_t>(1000 + (row * 7 + col * 13) % 12000), grey, grey});
    }
  }
  return picture;
}

TEST(ReadCanonCR2, ConvertsSmallAndMediumRawsToRedGreenAndBlue) {
  struct Case {
    test::SmallRawPicture fPicture;
    uint32_t fCode;
  };
  // The small raw of one model without interleaved blocks, and the medium raw of another with them; the chroma is
  // that of grey in the modes of those models.
  const Case cases[] = {
      {GreySmallRaw("Canon EOS 7D", 2592, 1728, 5, 432, 0, 16383), camera::kCanonEOS7D},
      {GreySmallRaw("Canon EOS-1D X", 3888, 2592, 5, 648, 6, 16384), camera::kCanonEOS1DX},
  };
  for (const Case& c : cases) {
    const auto file = test::WriteSmallRawCR2(c.fPicture);
    const Read read = ReadCR2(file, c.fCode);
    ASSERT_TRUE(read.fNegative) << c.fPicture.fModel;
    const dng_image& image = *read.fNegative->Stage1Image();
    ASSERT_EQ(image.Planes(), 3u);
    const test::Pixels pixels(image);
    size_t wrong = 0;
    for (int32_t row = 0; row < static_cast<int32_t>(c.fPicture.fHeight); ++row) {
      for (int32_t col = 0; col < static_cast<int32_t>(c.fPicture.fWidth); ++col) {
        const int32_t y = c.fPicture.fYCC[size_t(row) * c.fPicture.fWidth + col][0];
        for (uint32_t plane = 0; plane < 3; ++plane) wrong += pixels.Level16(row, col, plane) != y;
      }
    }
    EXPECT_EQ(wrong, 0u) << c.fPicture.fModel;
    EXPECT_FALSE(read.fNegative->GetMosaicInfo()) << c.fPicture.fModel;
  }
}

}  // namespace

namespace {

/// The EOS 5D Mark IV's small raws clip at the white of their speed as highlight tone priority halves it, of which ISO
/// 160 keeps the full 14 bits, while their exposure follows the white of the speed that EXIF gives; the EOS 5DS's take
/// both from the speed that EXIF gives.
TEST(ReadCanonCR2, TakesTheSmallRawsWhiteAndExposureOfTheSpeedThatTheirBodyLooksUp) {
  struct Body {
    const char* fModel;
    uint32_t fCode;
    uint32_t fWidth;
    uint32_t fHeight;
    uint32_t fSliceWidth;
  };
  constexpr Body k5DMarkIV = {"Canon EOS 5D Mark IV", camera::kCanonEOS5DMarkIV, 3360, 2240, 672};
  constexpr Body k5DS = {"Canon EOS 5DS", camera::kCanonEOS5DS, 4320, 2880, 720};
  struct Case {
    const Body& fBody;
    uint32_t fISO;
    bool fHTP;
    uint32_t fWhite;
    uint32_t fExposureWhite;
  };
  const Case cases[] = {
      {k5DMarkIV, 160, false, 16383, 14448}, {k5DMarkIV, 320, true, 16383, 10800}, {k5DMarkIV, 200, true, 14008, 14448},
      {k5DMarkIV, 640, false, 10800, 10800}, {k5DS, 100, true, 13000, 13000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fBody.fModel << " at ISO " << c.fISO
                                    << (c.fHTP ? " under highlight tone priority" : ""));
    test::SmallRawPicture picture =
        GreySmallRaw(c.fBody.fModel, c.fBody.fWidth, c.fBody.fHeight, 5, c.fBody.fSliceWidth, 0, 16384);
    picture.fISO = c.fISO;
    zv_canon_values canon;
    canon.fHighlightTonePriority = c.fHTP;
    canon.fBlackLevels = {512, 512, 512, 512};
    const Read read = ReadCR2(test::WriteSmallRawCR2(picture), c.fBody.fCode, canon);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->WhiteLevel(), c.fWhite);
    // A stop brighter under highlight tone priority, and brighter by the share of its white above black in 13000.
    const double stops = (c.fHTP ? 1 : 0) + std::log2((c.fExposureWhite - 512.0) / (13000 - 512.0));
    EXPECT_NEAR(read.fNegative->BaselineExposure(), stops, 0.005);
  }
}

}  // namespace
