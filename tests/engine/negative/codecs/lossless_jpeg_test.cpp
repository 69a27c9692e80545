#include "negative/codecs/lossless_jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <random>
#include <utility>

#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "support/files.h"
#include "support/raises.h"

namespace {

using test::Bytes;
using Values = std::vector<uint16_t>;

Values Decode(const Bytes& data, const dng_lossless_options& options = {}) {
  struct Collector : dng_spooler {
    void Spool(std::span<const uint16_t> row) override { fValues.insert(fValues.end(), row.begin(), row.end()); }
    Values fValues;
  } collector;
  LosslessJPEGDecode(data, collector, options);
  return collector.fValues;
}

/// Writes streams by hand, with a table in which each category is its own 5-bit code.
struct HandEncoder {
  uint8_t fWidth = 2, fHeight = 1, fPrecision = 16, fPredictor = 1;
  Bytes fSampling = {0x11};
  uint8_t fRestartInterval = 0;
  Bytes fScan = {};
  uint32_t fBitCount = 0;

  void PutBits(uint32_t bits, uint32_t count) {
    while (count-- > 0) {
      if (fBitCount++ % 8 == 0) fScan.push_back(0);
      fScan.back() = static_cast<uint8_t>(fScan.back() | (bits >> count & 1) << (8 - fBitCount % 8) % 8);
      if (fBitCount % 8 == 0 && fScan.back() == 0xFF && fPredictor != 8) fScan.push_back(0);
    }
  }
  static uint32_t Category(int16_t difference) { return std::bit_width(static_cast<uint32_t>(std::abs(difference))); }
  void PutValue(int16_t difference) { PutBits(difference - (difference < 0), Category(difference) % 16); }
  void Put(int32_t difference) {
    PutBits(Category(static_cast<int16_t>(difference)), 5);
    PutValue(static_cast<int16_t>(difference));
  }
  void PutMarker(uint32_t marker) {
    PutBits(0xFF, -fBitCount % 8);
    fScan.insert(fScan.end(), {0xFF, static_cast<uint8_t>(marker)});
  }

  Bytes Finish() {
    PutMarker(0xD9);
    Bytes bytes;
    const auto add = [&](std::initializer_list<size_t> more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    const size_t count = fSampling.size();
    add({0xFF, 0xD8, 0xFF, 0xC3, 0, 8 + 3 * count, fPrecision, 0, fHeight, 0, fWidth, count});
    for (size_t i = 0; i < count; ++i) add({i, fSampling[i], 0});
    add({0xFF, 0xC4, 0, 36, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (size_t category = 0; category <= 16; ++category) add({category});
    add({0xFF, 0xDD, 0, 4, 0, fRestartInterval, 0xFF, 0xDA, 0, 6 + 2 * count, count});
    for (size_t i = 0; i < count; ++i) add({i, 0});
    add({fPredictor, 0, 0});
    bytes.insert(bytes.end(), fScan.begin(), fScan.end());
    return bytes;
  }
};

Values RandomValues(size_t count) {
  std::mt19937 random(1);
  Values values(count);
  for (uint16_t& value : values) value = static_cast<uint16_t>(random() % 4 == 0 ? 65535 : random());
  return values;
}

TEST(LosslessJPEG, DecodesEveryPredictorWithRestarts) {
  constexpr int kWidth = 7, kHeight = 30, kComponents = 3, kRow = kWidth * kComponents, kRestartRows = 3;
  const Values samples = RandomValues(kHeight * kRow);
  for (uint8_t predictor = 0; predictor <= 7; ++predictor) {
    HandEncoder encoder{kWidth, kHeight, 16, predictor, Bytes(kComponents, 0x11), kRestartRows * kWidth};
    for (int i = 0; i < kHeight * kRow; ++i) {
      const bool firstRow = i / kRow % kRestartRows == 0, firstPixel = i % kRow < kComponents;
      if (firstRow && i % kRow == 0 && i > 0) encoder.PutMarker(0xD0 + (i / kRow / kRestartRows - 1) % 8);
      const int a = firstPixel ? 32768 : samples[i - kComponents], b = firstRow ? 0 : samples[i - kRow];
      const int c = firstRow || firstPixel ? 0 : samples[i - kRow - kComponents];
      const int predictions[] = {0, a, b, c, a + b - c, a + ((b - c) >> 1), b + ((a - c) >> 1), (a + b) / 2};
      encoder.Put(samples[i] - (firstRow ? a : firstPixel ? b : predictions[predictor]));
    }
    EXPECT_EQ(Decode(encoder.Finish()), samples) << int{predictor};
  }
}

TEST(LosslessJPEG, ReadsAFrameFromAStreamPieceByPiece) {
  // Frames of several windows' worth of bytes, in which stuffed bytes fall at many places, each also read from the
  // middle of a stream that has storage. A difference of 32767 codes as nineteen ones after a zero.
  constexpr uint16_t kOnes = 32767;
  constexpr int kHeight = 300;
  for (int width = 995; width < 1005; ++width) {
    SCOPED_TRACE(width);
    const Values random = RandomValues(size_t{kHeight} * width);
    HandEncoder encoder;
    Values samples;
    for (int row = 0; row < kHeight; ++row) {
      int previous = row == 0 ? 32768 : samples[size_t(row - 1) * width];
      for (int col = 0; col < width; ++col) {
        const bool dense = (row / 10) % 2 == 0;
        const int sample = dense ? (previous + kOnes) % 65536 : random[size_t(row) * width + col];
        encoder.Put(static_cast<int16_t>(sample - previous));
        samples.push_back(static_cast<uint16_t>(sample));
        previous = sample;
      }
    }
    Bytes bytes = encoder.Finish();
    // The header's 8-bit fields cannot hold these.
    const auto frame = std::ranges::search(bytes, Bytes{0xFF, 0xC3}).begin() - bytes.begin();
    bytes[frame + 5] = uint8_t(kHeight >> 8), bytes[frame + 6] = uint8_t(kHeight);
    bytes[frame + 7] = uint8_t(width >> 8), bytes[frame + 8] = uint8_t(width);
    ASSERT_GT(bytes.size(), 3u << 18);
    EXPECT_TRUE(Decode(bytes) == samples);

    const Bytes before(333, 0xFF);
    dng_memory_stream stream;
    stream.Put(before.data(), before.size());
    stream.Put(bytes.data(), bytes.size());
    stream.Put(before.data(), before.size());
    dng_sub_stream data = stream.SubStream(before.size(), bytes.size());
    struct Collector : dng_spooler {
      void Spool(std::span<const uint16_t> row) override { fValues.insert(fValues.end(), row.begin(), row.end()); }
      Values fValues;
    } collector;
    LosslessJPEGDecode(data, collector);
    EXPECT_TRUE(collector.fValues == samples);
  }
}

TEST(LosslessJPEG, DecodesSubsampledColor) {
  constexpr uint16_t k = 0x4000;
  HandEncoder halved{2, 2, 15, 1, {0x21, 0x11, 0x11}};
  for (const int difference : {1, 2, 10, 20, 100, 100, 1, 1}) halved.Put(difference);
  EXPECT_EQ(Decode(halved.Finish()),
            Values({k + 1, k + 10, k + 20, k + 3, k + 10, k + 20, k + 101, k + 11, k + 21, k + 201, k + 11, k + 21}));

  HandEncoder quartered{2, 2, 15, 1, {0x22, 0x11, 0x11}};
  for (const int difference : {1, 1, 1, 1, 10, 20}) quartered.Put(difference);
  EXPECT_EQ(Decode(quartered.Finish()),
            Values({k + 1, k + 10, k + 20, k + 2, k + 10, k + 20, k + 3, k + 10, k + 20, k + 4, k + 10, k + 20}));
}

TEST(LosslessJPEG, DecodesPairedDifferences) {
  HandEncoder encoder{.fWidth = 4, .fPredictor = 8};
  for (const auto& pair : {std::array<int16_t, 2>{32767, -32768}, {-3, 5}}) {
    for (const int16_t difference : pair) encoder.PutBits(HandEncoder::Category(difference), 5);
    for (const int16_t difference : pair) encoder.PutValue(difference);
  }
  EXPECT_EQ(Decode(encoder.Finish()), Values({65535, 0, 65532, 5}));
}

TEST(LosslessJPEG, OldWritersFollowCategory16WithBits) {
  HandEncoder encoder;
  encoder.PutBits(16, 5);
  encoder.PutBits(0x8001, 16);
  encoder.Put(4);
  EXPECT_EQ(Decode(encoder.Finish(), {.fBug16 = true}), Values({1, 5}));
}

TEST(LosslessJPEG, RefusesDamagedStreams) {
  const auto changed = [](size_t at, uint8_t value) {
    Bytes bytes = HandEncoder().Finish();
    bytes[at] = value;
    return bytes;
  };
  constexpr size_t kFrameMarker = 3, kPrecision = 6, kHeightHigh = 7, kTableSlot = 19, kFirstSymbol = 36;
  Bytes oversubscribed = changed(kTableSlot + 1, 3);
  oversubscribed[kTableSlot + 5] = 14;
  // A subsampled frame of three components whose scan holds only the first.
  Bytes lumaOnly = HandEncoder{2, 2, 15, 1, {0x21, 0x11, 0x11}}.Finish();
  const auto scan = std::ranges::search(lumaOnly, Bytes{0xFF, 0xDA}).begin() - lumaOnly.begin();
  lumaOnly[scan + 3] = 8;
  lumaOnly[scan + 4] = 1;
  lumaOnly.erase(lumaOnly.begin() + scan + 7, lumaOnly.begin() + scan + 11);
  Bytes withoutEnd = HandEncoder().Finish();
  withoutEnd.resize(withoutEnd.size() - 2);

  const std::pair<const char*, Bytes> cases[] = {
      {"progressive", changed(kFrameMarker, 0xC2)},
      {"precision", changed(kPrecision, 17)},
      {"vast for its data", changed(kHeightHigh, 255)},
      {"height left to a later segment", changed(kHeightHigh + 1, 0)},
      {"AC table", changed(kTableSlot, 0x10)},
      {"undefined table", changed(kTableSlot, 1)},
      {"category 17", changed(kFirstSymbol, 17)},
      {"too many short codes", oversubscribed},
      {"no data", withoutEnd},
      {"odd pairs", HandEncoder{.fWidth = 3, .fPredictor = 8}.Finish()},
      {"other subsampling", HandEncoder{.fSampling = {0x21}}.Finish()},
      {"subsampled scan of one component", lumaOnly},
      {"missing restart", HandEncoder{.fHeight = 2, .fRestartInterval = 2}.Finish()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_RAISES(kErrorBadFormat, Decode(bytes));
  }
  EXPECT_RAISES(kErrorBadFormat, Decode(HandEncoder().Finish(), {.fMinDecodedSize = 6}));
  EXPECT_EQ(Decode(HandEncoder().Finish()), Values({32768, 32768}));

  // A table of AC coefficients in a frame of a DCT kind is no damage: the data are coded otherwise.
  Bytes dct = changed(kTableSlot, 0x10);
  dct[kFrameMarker] = 0xC0;
  EXPECT_RAISES(kErrorUnsupportedCompression, Decode(dct));
  // Nor is a height that such a frame leaves to a segment after its scan.
  dct[kHeightHigh + 1] = 0;
  EXPECT_RAISES(kErrorUnsupportedCompression, Decode(dct));
}

/// The counts of codes of each length of every table that the stream defines.
std::vector<Bytes> TableCounts(const Bytes& stream) {
  constexpr size_t kCountsAt = 5;  // After the marker, the length and the table's number.
  constexpr size_t kLengths = 16;
  std::vector<Bytes> tables;
  for (size_t i = 0; i + kCountsAt + kLengths <= stream.size(); ++i) {
    if (stream[i] != 0xFF || stream[i + 1] != 0xC4) continue;
    const auto counts = stream.begin() + static_cast<ptrdiff_t>(i + kCountsAt);
    tables.emplace_back(counts, counts + kLengths);
  }
  return tables;
}

TEST(LosslessJPEG, RoundTripsWithTheLongestCodes) {
  // Each category is twice as frequent as the next, which leaves the rare ones the longest codes.
  Values samples = {32768};
  for (uint32_t i = 1; i < 12 * 101 * 110; ++i) {
    samples.push_back(static_cast<uint16_t>(samples.back() + (1 << std::min(std::countr_zero(i), 16) >> 1)));
  }
  for (uint32_t planes = 1; planes <= 4; ++planes) {
    const dng_pixel_buffer pixels(dng_rect::OfSize(110, 12 * 101 / planes), 0, planes, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, samples.data());
    dng_memory_stream stream;
    LosslessJPEGEncode(pixels, 16, stream);
    stream.Flush();
    EXPECT_TRUE(Decode(stream.AsVector()) == samples) << planes;
  }
}

TEST(LosslessJPEG, CodesEveryCategoryAlikeWhereTheShortestCodesWouldBeLongerThan16Bits) {
  // The categories from the highest down to 0 as frequent as the terms of Fibonacci's sequence from 1, and the reserved
  // code once: each is merged with all the rarer ones in turn, which gives the two rarest codes as many bits as there
  // are categories.
  struct Case {
    uint32_t fCategories;
    Bytes fCounts;  ///< Of the codes of each length, the reserved code dropped.
  };
  const Case cases[] = {
      // Codes of 1 to 16 bits, which the table holds.
      {16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      // Codes of 17 bits: 14 of the 17 categories in 4 bits and 3 in 5.
      {17, {0, 0, 0, 14, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fCategories << " categories");
    std::vector<uint32_t> frequency(c.fCategories);
    for (uint32_t i = 0, previous = 1, current = 1; i < c.fCategories;
         ++i, previous = std::exchange(current, previous + current))
      frequency[c.fCategories - 1 - i] = current;
    Values samples = {32768};  // The first is predicted by half the range, a difference of category 0.
    --frequency[0];
    for (uint32_t category = 0; category < c.fCategories; ++category) {
      for (uint32_t i = 0; i < frequency[category]; ++i)
        samples.push_back(static_cast<uint16_t>(samples.back() + (1 << category >> 1)));
    }
    const dng_pixel_buffer pixels(dng_rect::OfSize(1, static_cast<uint32_t>(samples.size())), 0, 1, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, samples.data());
    dng_memory_stream stream;
    LosslessJPEGEncode(pixels, 16, stream);
    stream.Flush();
    EXPECT_TRUE(Decode(stream.AsVector()) == samples);
    EXPECT_EQ(TableCounts(stream.AsVector()), std::vector<Bytes>{c.fCounts});
  }
}

}  // namespace

namespace {

/// A frame in memory, as the decoder on several threads puts it.
struct FrameInMemory final : dng_lossless_frame {
  explicit FrameInMemory(size_t samples) : fSamples(samples) {}
  void Put(uint64_t position, std::span<const uint16_t> samples) override {
    std::ranges::copy(samples, fSamples.begin() + static_cast<ptrdiff_t>(position));
  }
  Values fSamples;
};

/// Nothing where the frame is left to the decoder in order.
std::optional<Values> DecodeInPieces(const Bytes& data, uint32_t threads, size_t samples, uint64_t pieceBytes = 0) {
  zv_host host;
  host.SetThreadCount(threads);
  if (pieceBytes != 0) host.SetMinCodePieceBytes(pieceBytes);
  dng_stream stream(data);
  FrameInMemory frame(samples);
  if (!LosslessJPEGDecodeInPieces(host, stream, frame)) return std::nullopt;
  return frame.fSamples;
}

// Frames of one, two and four components, whose tables differ between components, and rows that the pieces begin
// and end within.
TEST(LosslessJPEG, ThreadsDecodingPiecesGiveWhatTheDecoderInOrderGivesWhateverTheData) {
  constexpr int32_t kHeight = 150;
  for (const uint32_t planes : {1u, 2u, 4u}) {
    SCOPED_TRACE(planes);
    const int32_t width = 4011 / static_cast<int32_t>(planes);
    std::mt19937 random(planes);
    Values samples;
    for (int32_t row = 0; row < kHeight; ++row) {
      for (int32_t col = 0; col < width; ++col) {
        for (uint32_t plane = 0; plane < planes; ++plane) {
          const uint32_t noise = random() % (4u << (3 * plane));
          samples.push_back(static_cast<uint16_t>((row * 20 + col * 3 + noise) % 16384));
        }
      }
    }
    const dng_pixel_buffer pixels(dng_rect::OfSize(kHeight, width), 0, planes, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, samples.data());
    dng_memory_stream stream;
    LosslessJPEGEncode(pixels, 14, stream);
    stream.Flush();
    const Bytes coded = stream.AsVector();
    ASSERT_GT(coded.size(), 4 * (64u << 10));
    EXPECT_EQ(DecodeInPieces(coded, 8, samples.size()), samples);
    EXPECT_EQ(DecodeInPieces(coded, 1, samples.size()), std::nullopt);

    // Cut short, the data are left to the decoder in order, which refuses them.
    const Bytes cut(coded.begin(), coded.end() - static_cast<ptrdiff_t>(coded.size() / 10));
    EXPECT_EQ(DecodeInPieces(cut, 8, samples.size()), std::nullopt);
    EXPECT_RAISES(kErrorBadFormat, Decode(cut));
    // Changed, they decode as in order wherever the walks of the pieces still meet.
    uint32_t inPieces = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      Bytes changed = coded;
      for (uint32_t i = 0; i < 4 * seed; ++i)
        changed[1000 + (i * 7919 + seed * 104729) % (coded.size() - 1000)] ^= 0x5a;
      const auto pieces = DecodeInPieces(changed, 8, samples.size());
      if (!pieces) continue;
      ++inPieces;
      EXPECT_NE(*pieces, samples);
      EXPECT_EQ(*pieces, Decode(changed)) << seed;
    }
    EXPECT_GT(inPieces, 0u);
  }
}

// Bands of noise between flat ones: a piece whose first codes are long can hold many more than they suggest.
TEST(LosslessJPEG, ThreadsDecodingPiecesOfCodesThatShortenGiveWhatTheDecoderInOrderGives) {
  constexpr int32_t kHeight = 400;
  constexpr int32_t kWidth = 2000;
  std::mt19937 random(5);
  Values samples;
  for (int32_t row = 0; row < kHeight; ++row) {
    const bool noisy = row / 25 % 2 == 0;
    for (int32_t col = 0; col < kWidth; ++col)
      samples.push_back(static_cast<uint16_t>(noisy ? random() % 16384 : 5000));
  }
  const dng_pixel_buffer pixels(dng_rect::OfSize(kHeight, kWidth), 0, 1, PixelType::kUint16,
                                PlanarConfiguration::kInterleaved, samples.data());
  dng_memory_stream stream;
  LosslessJPEGEncode(pixels, 14, stream);
  stream.Flush();
  EXPECT_EQ(DecodeInPieces(stream.AsVector(), 8, samples.size()), samples);
}

// A small frame is cut into pieces only where the host lowers their least size, as fuzzing does.
TEST(LosslessJPEG, ThreadsDecodeASmallFrameInPiecesWhereTheHostAllowsSmallPieces) {
  constexpr int32_t kHeight = 64;
  constexpr int32_t kWidth = 256;
  std::mt19937 random(9);
  Values samples;
  for (int32_t row = 0; row < kHeight; ++row) {
    for (int32_t col = 0; col < kWidth; ++col)
      samples.push_back(static_cast<uint16_t>((row * 20 + col * 3 + random() % 256) % 16384));
  }
  const dng_pixel_buffer pixels(dng_rect::OfSize(kHeight, kWidth), 0, 1, PixelType::kUint16,
                                PlanarConfiguration::kInterleaved, samples.data());
  dng_memory_stream stream;
  LosslessJPEGEncode(pixels, 14, stream);
  stream.Flush();
  const Bytes coded = stream.AsVector();
  ASSERT_LT(coded.size(), size_t{64} << 10);
  EXPECT_EQ(DecodeInPieces(coded, 4, samples.size()), std::nullopt);
  for (const uint64_t pieceBytes : {64u, 100u, 1000u}) {
    SCOPED_TRACE(pieceBytes);
    EXPECT_EQ(DecodeInPieces(coded, 4, samples.size(), pieceBytes), samples);
  }
}

}  // namespace
