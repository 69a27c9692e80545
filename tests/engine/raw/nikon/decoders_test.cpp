#include <gmock/gmock.h>

#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/image/simple_image.h"
#include "foundation/streams/stream.h"
#include "raw/nikon/compressed.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/nikon/small_raw.h"
#include "raw/reader_steps.h"
#include "support/nef_files.h"
#include "support/raises.h"

namespace {

using test::Bytes;
using test::Mosaic;

std::vector<uint16_t> PlaneOf(const dng_image& image, uint32_t plane = 0) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height());
  dng_pixel_buffer buffer(image.Bounds(), plane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
  image.Get(buffer);
  return samples;
}

/// The four predictors, big-endian, then the coded data.
Bytes CodedFile(const test::NikonCoding& coding, const Bytes& data) {
  Bytes file;
  for (const uint16_t predictor : coding.fPredictors) {
    file.push_back(static_cast<uint8_t>(predictor >> 8));
    file.push_back(static_cast<uint8_t>(predictor));
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<uint16_t> Decode(zv_host& host, const Bytes& file, const test::NikonCoding& coding, dng_point size,
                             int32_t lastCropRow) {
  dng_stream stream(file);
  stream.SetBigEndian();
  auto image = host.Make_dng_image(dng_rect(size), 1, PixelType::kUint16);
  ReadNikonCompressed(host, std::span(file).subspan(8),
                      {.fPredictors = ReadNikonPredictors(stream, 0),
                       .fTableIndex = coding.fTable,
                       .fSplitRow = coding.fSplitRow,
                       .fBits = coding.fBits,
                       .fLastCropRow = lastCropRow},
                      *image);
  return PlaneOf(*image);
}

TEST(NikonCompressed, EachTableDecodesWhatItCodes) {
  zv_host host;
  const struct {
    uint32_t table;
    uint32_t bits;
    uint32_t splitRow;
    bool exact;
  } cases[] = {{0, 12, 0, true},
               {2, 12, 0, true},
               {3, 14, 0, true},
               {5, 14, 0, true},
               // After the split row, some differences can only be coded to within a few levels.
               {0, 12, 9, false},
               {3, 14, 9, false}};
  for (const auto& c : cases) {
    const auto maximum = static_cast<uint16_t>((1 << c.bits) - 1);
    // An odd width, so that a row ends within a pair of columns.
    const Mosaic mosaic = test::SceneMosaic(37, 20, maximum, c.table + 1);
    const test::NikonCoding coding{.fTable = c.table, .fSplitRow = c.splitRow, .fBits = c.bits};
    const test::CodedMosaic coded = test::EncodeNikonHuffman(mosaic, coding);
    if (c.exact) {
      EXPECT_EQ(coded.fDecoded.fSamples, mosaic.fSamples);
    }
    EXPECT_EQ(Decode(host, CodedFile(coding, coded.fBytes), coding, {20, 37}, 19), coded.fDecoded.fSamples)
        << c.table << " " << c.splitRow;
    EXPECT_LT(std::ranges::max(coded.fDecoded.fSamples), maximum + 1);
  }
}

TEST(NikonCompressed, DataMayEndOnlyBelowTheCrop) {
  zv_host host;
  const Mosaic mosaic = test::SceneMosaic(24, 30, 4095);
  const test::NikonCoding coding{.fTable = 2};
  const test::CodedMosaic coded = test::EncodeNikonHuffman(mosaic, coding);
  // Cut within row 20.
  const Bytes whole = CodedFile(coding, coded.fBytes);
  const Bytes cut(whole.begin(), whole.begin() + 8 + static_cast<ptrdiff_t>(coded.fBytes.size() * 41 / 60));

  EXPECT_RAISES(kErrorEndOfFile, Decode(host, cut, coding, {30, 24}, 17));
  const std::vector<uint16_t> decoded = Decode(host, cut, coding, {30, 24}, 15);
  const size_t rowsKept = 20 * 24;
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + rowsKept, mosaic.fSamples.begin()));
  EXPECT_TRUE(std::all_of(decoded.begin() + 21 * 24, decoded.end(), [](uint16_t sample) { return sample == 0; }));
}

// Many more bands than the writer has buffers, put by a second thread or by the decoder's own.
TEST(NikonCompressed, ThreadsThatPutTheBandsGiveWhatOneDecodesAndStopAtAFailure) {
  constexpr dng_point kSize(400, 64);
  const Mosaic mosaic = test::SceneMosaic(kSize.h, kSize.v, 16383, 3);
  const test::NikonCoding coding{.fTable = 3, .fBits = 14};
  const test::CodedMosaic coded = test::EncodeNikonHuffman(mosaic, coding);
  const Bytes whole = CodedFile(coding, coded.fBytes);
  const Bytes cut(whole.begin(), whole.begin() + 8 + static_cast<ptrdiff_t>(coded.fBytes.size() / 2));
  for (const uint32_t threads : {1, 4}) {
    zv_host host;
    host.SetThreadCount(threads);
    EXPECT_EQ(Decode(host, whole, coding, kSize, kSize.v - 1), coded.fDecoded.fSamples) << threads;
    EXPECT_RAISES(kErrorEndOfFile, Decode(host, cut, coding, kSize, kSize.v - 1));
  }
}

// Enough data for pieces on several threads, and an odd width, so that pieces and bands begin and end within rows.
// Threads decode the pieces two at a time, and the wider picture leaves an odd one.
TEST(NikonCompressed, PiecesDecodedOnThreadsGiveWhatOneThreadDecodesWhateverTheData) {
  for (const dng_point size : {dng_point(300, 1021), dng_point(300, 1225)}) {
    const Mosaic mosaic = test::SceneMosaic(size.h, size.v, 16383, 5);
    const test::NikonCoding coding{.fTable = 5, .fBits = 14, .fPredictors = {2000, 3000, 4000, 5000}};
    const test::CodedMosaic coded = test::EncodeNikonHuffman(mosaic, coding);
    const Bytes whole = CodedFile(coding, coded.fBytes);
    ASSERT_GT(coded.fBytes.size(), 300'000U);  // Four pieces of 64 KiB or more.
    const auto decode = [&](const Bytes& file, uint32_t threads, int32_t lastCropRow) {
      zv_host host;
      host.SetThreadCount(threads);
      return Decode(host, file, coding, size, lastCropRow);
    };
    EXPECT_EQ(decode(whole, 8, size.v - 1), coded.fDecoded.fSamples);

    // Cut short, or changed: where a walk of the codes goes astray, the data are decoded in order.
    const Bytes cut(whole.begin(), whole.end() - static_cast<ptrdiff_t>(coded.fBytes.size() / 10));
    EXPECT_RAISES(kErrorEndOfFile, decode(cut, 8, size.v - 1));
    EXPECT_EQ(decode(cut, 8, size.v / 2), decode(cut, 1, size.v / 2));
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      Bytes changed = whole;
      for (uint32_t i = 0; i < 4 * seed; ++i) changed[8 + (i * 7919 + seed * 104729) % coded.fBytes.size()] ^= 0x5a;
      const std::vector<uint16_t> inOrder = decode(changed, 1, 0);
      EXPECT_NE(inOrder, coded.fDecoded.fSamples);
      EXPECT_EQ(decode(changed, 8, 0), inOrder) << seed;
    }
  }
}

TEST(NikonCompressed, BadTablesAndSizesAreRefused) {
  zv_host host;
  const Bytes file(64, 0);
  EXPECT_RAISES(kErrorBadFormat, Decode(host, file, {.fTable = 6}, {2, 2}, 0));
  EXPECT_RAISES(kErrorBadFormat, Decode(host, file, {.fTable = 5, .fSplitRow = 1}, {2, 2}, 0));
  EXPECT_RAISES(kErrorBadFormat, Decode(host, file, {.fTable = 2, .fBits = 17}, {2, 2}, 0));
}

TEST(EvenOddImage, EachFieldFillsItsRows) {
  for (const int32_t height : {5, 6}) {
    dng_simple_image target(dng_rect::OfSize(height, 3), 1, PixelType::kUint16);
    for (const bool even : {true, false}) {
      EvenOddImage field(target, even);
      EXPECT_EQ(field.Height(), static_cast<uint32_t>(even ? (height + 1) / 2 : height / 2));
      std::vector<uint16_t> rows(field.Height() * 3);
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint16_t>(100 * (even ? 0 : 1) + i / 3);
      field.Put(dng_pixel_buffer(field.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, rows.data()));
    }
    const std::vector<uint16_t> samples = PlaneOf(target);
    for (int32_t row = 0; row < height; ++row) {
      EXPECT_EQ(samples[size_t(row) * 3 + 2], 100 * (row & 1) + row / 2) << row;
    }
  }
}

TEST(NikonSmallRaw, NeutralChromaGivesGreyAndQuartersGoInPlace) {
  zv_host host;
  constexpr uint32_t kWidth = 8;
  constexpr uint32_t kHeight = 4;
  // Image i, row parity p: luma 100 + 10 * (2i + p), Cb and Cr at the neutral 2048; one cell of strong red.
  std::array<std::unique_ptr<dng_image>, 2> halves;
  for (uint32_t i = 0; i < 2; ++i) {
    std::vector<uint16_t> samples(kWidth * kHeight);
    for (uint32_t row = 0; row < kHeight; ++row) {
      for (uint32_t column = 0; column < kWidth; ++column) {
        samples[row * kWidth + column] = column % 4 < 2 ? 100 + 10 * (2 * i + row % 2) : 2048;
      }
    }
    if (i == 0) samples[3] = 2200;  // The first image's first Cr.
    halves[i] = host.Make_dng_image(dng_rect::OfSize(kHeight, kWidth), 1, PixelType::kUint16);
    halves[i]->Put(
        dng_pixel_buffer(halves[i]->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data()));
  }
  auto rgb = host.Make_dng_image(dng_rect::OfSize(kHeight, kWidth), 3, PixelType::kUint16);
  ConvertNikonSmallRaw(host, *halves[0], *halves[1], *rgb);

  const std::vector<uint16_t> red = PlaneOf(*rgb, 0);
  const std::vector<uint16_t> blue = PlaneOf(*rgb, 2);
  for (uint32_t row = 0; row < kHeight; ++row) {
    for (uint32_t column = 0; column < kWidth; ++column) {
      if (row == 0 && column < 2) continue;
      const uint32_t quarter = 2 * (row >= kHeight / 2) + (column >= kWidth / 2);
      EXPECT_EQ(red[row * kWidth + column], 32 * (100 + 10 * quarter)) << row << " " << column;
    }
  }
  // The shifts round down, below 0 too.
  EXPECT_EQ(red[0], 3200 + ((2200 * 22929 + 2048 * 200 - 47368192) >> 9));
  EXPECT_EQ(blue[1], 3200 - 30);
}

/// The second image starts after the first one's last row's padding, which the first image alone does not need: data
/// that hold the first and end before the second's start are cut short, not read past their end.
TEST(NikonSmallRaw, TheSecondImageStartsAfterTheFirstOnesPadding) {
  zv_host host;
  // Rows of two pairs, six bytes padded to 16; bytes of 0x11 pack samples of 0x111, those of 0x22 samples of 0x222.
  constexpr uint32_t kPadding = 10;
  Bytes data;
  for (const uint8_t value : {0x11, 0x22}) {
    for (uint32_t row = 0; row < 2; ++row) {
      data.insert(data.end(), 6, value);
      data.insert(data.end(), kPadding, 0xFF);
    }
  }
  auto first = host.Make_dng_image(dng_rect::OfSize(2, 4), 1, PixelType::kUint16);
  auto second = host.Make_dng_image(dng_rect::OfSize(2, 4), 1, PixelType::kUint16);
  UnpackNikonSmallRaw(host, data, *first, *second, kPadding);
  EXPECT_THAT(PlaneOf(*first), testing::Each(0x111));
  EXPECT_THAT(PlaneOf(*second), testing::Each(0x222));
  for (const size_t end : {data.size() / 2 - kPadding, data.size() / 2 - 1}) {
    EXPECT_RAISES(kErrorEndOfFile, UnpackNikonSmallRaw(host, std::span(data).first(end), *first, *second, kPadding))
        << " of " << end << " bytes";
  }
}

TEST(NikonSmallRaw, TheCurveRisesFromBlackToWhite) {
  const zv_nikon_small_raw_linearization_curve curve;
  EXPECT_EQ(curve.Evaluate(0), 0);
  EXPECT_NEAR(curve.Evaluate(1), 0.170893 + 1.37209 - 1.10165 + 0.558667, 1e-12);
  for (double x = 0.01; x < 1; x += 0.01) EXPECT_LT(curve.Evaluate(x - 0.01), curve.Evaluate(x)) << x;
}

TEST(NikonCurves, PointsAreInterpolatedOverTheSampleRange) {
  std::array<uint16_t, kNikonCurvePoints> points{};
  for (uint32_t k = 0; k < kNikonCurvePoints; ++k) points[k] = static_cast<uint16_t>(std::min(k * 20, 4000u));
  const std::vector<uint16_t> table = InterpolateNikonCurve(points, 12);
  // Entry i lies at point i * 255 / 4095, so the last point is never reached; the flat top shrinks to one entry.
  EXPECT_EQ(table.size(), 3213u);
  for (const uint32_t i : {0u, 1u, 7u, 1000u, 3211u}) {
    EXPECT_EQ(table[i], std::min(std::round(i * 255.0 / 4095 * 20), 4000.0)) << i;
  }
  EXPECT_EQ(table.back(), 4000);

  std::ranges::fill(points, 7);
  EXPECT_THAT(InterpolateNikonCurve(points, 14), testing::ElementsAre(7, 7));
}

TEST(NikonCurves, TheReferenceTablesRiseToWhite) {
  const std::vector<uint16_t> twelve = NikonReferenceTable(12);
  // The reference points are 16 levels apart at the foot, where a point lies 4095 / 255 entries from the next.
  for (uint16_t i = 0; i <= 215; ++i) EXPECT_NEAR(twelve[i], i, 1) << i;
  EXPECT_EQ(twelve.back(), 4095);
  const std::vector<uint16_t> fourteen = NikonReferenceTable(14);
  EXPECT_EQ(fourteen.size(), 4 * twelve.size() - 2);
  EXPECT_EQ(fourteen.back(), 16383);
  EXPECT_TRUE(std::ranges::is_sorted(twelve) && std::ranges::is_sorted(fourteen));
}

}  // namespace

namespace {

TEST(Packed12InWords, EightSamplesFillThreeWordsHighBitsFirstAndRunOnFromRowToRow) {
  zv_host host;
  // 11 columns: the second row begins inside the second group, and the last group is partly used.
  constexpr uint32_t kWidth = 11;
  constexpr uint32_t kHeight = 3;
  const Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  std::vector<bool> bits;
  for (uint32_t i = 0; i < 40; ++i) {
    const uint16_t sample = i < mosaic.fSamples.size() ? mosaic.fSamples[i] : 0;
    for (int bit = 11; bit >= 0; --bit) bits.push_back((sample >> bit & 1) != 0);
  }
  Bytes file;
  for (size_t word = 0; word < bits.size() / 32; ++word) {
    uint32_t value = 0;
    for (size_t bit = 0; bit < 32; ++bit) value = value << 1 | bits[32 * word + bit];
    for (int byte = 0; byte < 4; ++byte) file.push_back(static_cast<uint8_t>(value >> (8 * byte)));
  }
  ASSERT_EQ(file.size(), Packed12WordsBytes(dng_point(kHeight, kWidth)));
  auto image = host.Make_dng_image(dng_rect::OfSize(kHeight, kWidth), 1, PixelType::kUint16);
  UnpackPacked12Words(host, file, false, *image);
  EXPECT_EQ(PlaneOf(*image), mosaic.fSamples);
  EXPECT_RAISES(kErrorEndOfFile, UnpackPacked12Words(host, std::span(file).first(file.size() - 1), false, *image));
}

}  // namespace
