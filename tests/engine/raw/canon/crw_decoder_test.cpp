#include "raw/canon/crw_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "../raw_judge.h"
#include "foundation/host/host.h"
#include "support/canon_encoders.h"
#include "support/canon_files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

/// Flat stretches, steps and noise, of `bits` bits.
std::vector<uint16_t> Samples(uint32_t width, uint32_t height, uint32_t bits) {
  std::vector<uint16_t> samples;
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t col = 0; col < width; ++col) {
      const double noise = test::Noise(static_cast<int32_t>(row), static_cast<int32_t>(col), 0);
      const double value = (col / 17 + row / 5) % 3 == 0 ? 0.3 : noise;
      samples.push_back(static_cast<uint16_t>(value * ((1 << bits) - 1)));
    }
  }
  return samples;
}

TEST(DecodeCanonCompressed, DecodesWhatEachTableCodes) {
  // 96 columns, so that the sums restart in the middle of blocks.
  constexpr uint32_t kWidth = 96;
  const auto samples = Samples(kWidth, 40, 10);
  for (uint32_t table = 0; table < kCanonTableCount; ++table) {
    const auto coded = test::EncodeCanonCompressed(samples, kWidth, table);
    dng_host host;
    std::vector<uint16_t> decoded(samples.size());
    DecodeCanonCompressed(host, coded, table, kWidth, decoded);
    EXPECT_EQ(decoded, samples) << "table " << table;
    // Larger numbers mean the last table.
    if (table == 2) {
      DecodeCanonCompressed(host, coded, 7, kWidth, decoded);
      EXPECT_EQ(decoded, samples);
    }
  }
}

TEST(DecodeCanonCompressed, AddsTheLowBits) {
  constexpr uint32_t kWidth = 64;
  const auto samples = Samples(kWidth, 8, 12);
  std::vector<uint16_t> high(samples.size());
  std::ranges::transform(samples, high.begin(), [](uint16_t s) { return static_cast<uint16_t>(s >> 2); });
  dng_host host;
  std::vector<uint16_t> decoded(samples.size());
  DecodeCanonCompressed(host, test::EncodeCanonCompressed(high, kWidth, 1), 1, kWidth, decoded);
  AddCanonLowBits(test::CanonLowBits(samples), decoded);
  EXPECT_EQ(decoded, samples);
}

/// The coding needs only whole blocks: a block runs on across rows of any width, and the low bits of the last run of
/// 64 bytes may be a part of one. LibRaw reads the same data as a CRW file of the size, but decodes in bands of eight
/// rows and loses the part of a block that ends a band, so it reads widths that are multiples of 8 alone; it also
/// guesses whether there are low bits from the data's first bytes, so the files are of some 50,000 samples or more.
TEST(DecodeCanonCompressed, DecodesSizesOfNoWholeRowsOfBlocksAsLibRawDoes) {
  const struct {
    uint32_t width;
    uint32_t height;
  } sizes[] = {
      {100, 512},  // Rows not multiples of 8 or 64 samples, and 12.5 runs of low bits in eight rows.
      {72, 720},   // Rows of 1.125 blocks.
      {99, 512},   // An odd width.
      {64, 801},   // An odd height.
      {40, 1280},  // Rows shorter than a block.
      {23, 2240},  // Odd, and a block over nearly three rows.
      {3152, 24},  // The width of the D60's sensor, with no whole run of low bits in its rows.
      {1944, 32},  // The Pro90 IS's.
  };
  for (const auto [width, height] : sizes) {
    for (const bool lowBits : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << (lowBits ? " with low bits" : ""));
      const auto samples = Samples(width, height, lowBits ? 12 : 10);
      const uint32_t table = (width + height) % kCanonTableCount;
      const auto data = test::CanonCompressedRawData(samples, width, table, lowBits);
      const size_t lowBitBytes = lowBits ? samples.size() / 4 : 0;
      dng_host host;
      std::vector<uint16_t> decoded(samples.size());
      DecodeCanonCompressed(host, std::span(data).subspan(lowBitBytes + 514), table, width, decoded);
      if (lowBits) AddCanonLowBits(std::span(data).first(lowBitBytes), decoded);
      EXPECT_EQ(decoded, samples);

      if (width % 8 != 0) continue;
      const auto file = test::WriteCRW({.fModel = lowBits ? "Canon EOS D30" : "Canon PowerShot G2",
                                        .fRawWidth = width,
                                        .fRawHeight = height,
                                        .fTable = table,
                                        .fRawData = data});
      EXPECT_TRUE(test::LibRawSamples(file).fSamples == samples);
    }
  }
}

TEST(DecodeCanonCompressed, RefusesDataThatEndsTooSoonOrHasNoCode) {
  constexpr uint32_t kWidth = 64;
  const auto samples = Samples(kWidth, 16, 10);
  auto coded = test::EncodeCanonCompressed(samples, kWidth, 0);
  dng_host host;
  std::vector<uint16_t> decoded(samples.size());
  EXPECT_RAISES(kErrorEndOfFile,
                DecodeCanonCompressed(host, std::span(coded).first(coded.size() / 2), 0, kWidth, decoded));
  // Sixteen one bits begin no code of the first table.
  const std::vector<uint8_t> ones(64, 0xFF);
  EXPECT_RAISES(kErrorBadFormat, DecodeCanonCompressed(host, ones, 0, kWidth, decoded));
}

TEST(UnpackCanon10, ReadsBothPackings) {
  const std::vector<uint16_t> expected = {0x3FF, 0x001, 0x2AA, 0x155, 0x300, 0x0C3, 0x10F, 0x3C0};
  std::vector<uint16_t> samples(8);

  // The second packing: the samples as one string of bits, most significant first, then each pair of bytes swapped.
  std::vector<uint8_t> bytes(10);
  for (uint32_t bit = 0; bit < 80; ++bit) {
    if (expected[bit / 10] >> (9 - bit % 10) & 1) bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> bit % 8);
  }
  for (uint32_t i = 0; i < 10; i += 2) std::swap(bytes[i], bytes[i + 1]);
  UnpackCanon10(CanonPacking::kSwappedPairs, bytes, samples);
  EXPECT_EQ(samples, expected);

  // The first: high eight bits in bytes 0, 2 to 8; the low two of the first four in byte 1 from its top, of the last
  // four in byte 9 from its bottom.
  std::vector<uint8_t> packed(10);
  const uint32_t highByte[] = {0, 2, 3, 4, 5, 6, 7, 8};
  for (uint32_t i = 0; i < 8; ++i) {
    packed[highByte[i]] = static_cast<uint8_t>(expected[i] >> 2);
    const uint32_t low = expected[i] & 3;
    if (i < 4)
      packed[1] |= static_cast<uint8_t>(low << (6 - 2 * i));
    else
      packed[9] |= static_cast<uint8_t>(low << (2 * (i - 4)));
  }
  UnpackCanon10(CanonPacking::kLowBitBytes, packed, samples);
  EXPECT_EQ(samples, expected);
}

}  // namespace
