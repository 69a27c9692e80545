#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "jpeg/decode/huffman_reader.h"
#include "raw/kit/bit_readers.h"
#include "raw/kit/differences.h"

namespace {

/// Fields of random lengths, and the bits that they make, in the order in which a reader hands them out.
struct Fields {
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> values;
  std::vector<bool> bits;
};

Fields RandomFields(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  Fields fields;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t length = random() % 33;
    const uint32_t value = length == 0 ? 0 : uint32_t(random()) >> (32 - length);
    fields.lengths.push_back(length);
    fields.values.push_back(value);
    for (uint32_t b = length; b-- > 0;) fields.bits.push_back((value >> b & 1) != 0);
  }
  return fields;
}

/// The bytes that hold `bits` as words of `wordBytes` bytes, in either byte order, each word's bits from the most
/// significant or from the least; the last word filled with zeros.
std::vector<uint8_t> Pack(const std::vector<bool>& bits, size_t wordBytes, bool littleEndian, bool lowFirst) {
  const size_t wordBits = 8 * wordBytes;
  std::vector<uint8_t> bytes((bits.size() + wordBits - 1) / wordBits * wordBytes);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (!bits[i]) continue;
    const size_t word = i / wordBits;
    const size_t bit = lowFirst ? i % wordBits : wordBits - 1 - i % wordBits;  // from the word's lowest
    const size_t byte = littleEndian ? bit / 8 : wordBytes - 1 - bit / 8;
    bytes[word * wordBytes + byte] |= uint8_t(1u << (bit % 8));
  }
  return bytes;
}

template <typename Reader>
void ExpectFields(Reader& reader, const Fields& fields) {
  size_t position = 0;
  for (size_t i = 0; i < fields.values.size(); ++i) {
    ASSERT_EQ(reader.Get(fields.lengths[i]), fields.values[i]) << i;
    position += fields.lengths[i];
    ASSERT_EQ(reader.BitPosition(), position);
  }
  EXPECT_FALSE(reader.Overrun());
}

TEST(KitBitReaders, ReadEachWordOrderAsItIsPacked) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Fields fields = RandomFields(seed, 500);
    const auto words16 = Pack(fields.bits, 2, true, false);
    LittleWordBitReader<2> little16(words16);
    ExpectFields(little16, fields);
    const auto words32 = Pack(fields.bits, 4, true, false);
    LittleWordBitReader<4> little32(words32);
    ExpectFields(little32, fields);
    // Low first, a field's own bits come from its least significant on.
    Fields reversed = fields;
    reversed.bits.clear();
    for (size_t i = 0; i < fields.values.size(); ++i) {
      for (uint32_t b = 0; b < fields.lengths[i]; ++b) reversed.bits.push_back((fields.values[i] >> b & 1) != 0);
    }
    const auto lowFirstWords = Pack(reversed.bits, 2, false, true);
    LowFirstWordBitReader low(lowFirstWords);
    ExpectFields(low, fields);
    const auto lowFirstBytes = Pack(reversed.bits, 4, true, true);
    LowFirstByteBitReader lowBytes(lowFirstBytes);
    ExpectFields(lowBytes, fields);
    // From the end: the bytes of a most-significant-first stream, backwards.
    auto backwards = Pack(fields.bits, 1, true, false);
    std::ranges::reverse(backwards);
    FromTheEndBitReader fromTheEnd(backwards);
    ExpectFields(fromTheEnd, fields);
  }
}

TEST(KitBitReaders, PeekLeavesTheBitsToTake) {
  const std::vector<uint8_t> bytes = {0xAB, 0xCD};
  LittleWordBitReader<2> high(bytes);
  EXPECT_EQ(high.Peek(12), 0xCDAu);
  high.Skip(4);
  EXPECT_EQ(high.Get(12), 0xDABu);
  LowFirstByteBitReader low(bytes);
  EXPECT_EQ(low.Peek(12), 0xDABu);
  low.Skip(4);
  EXPECT_EQ(low.Get(12), 0xCDAu);
}

TEST(KitBitReaders, TakeRotatedBlocksFromTheirEndsChunkByChunk) {
  constexpr size_t kBlock = RotatedBlockBitReader::kBlockBytes;
  constexpr size_t kChunk = RotatedBlockBitReader::kChunkBytes;
  // Two blocks of random bytes, so that each chunk is known by its bytes.
  std::mt19937 random(7);
  std::vector<uint8_t> data(2 * kBlock);
  for (uint8_t& byte : data) byte = uint8_t(random());
  // Byte b of a block is the data's byte 8184 + b of it, on round to its start.
  const auto byteAt = [](size_t n, size_t k) { return n / 1024 * kBlock + (n % 1024 * kChunk + k + 8184) % kBlock; };
  RotatedBlockBitReader chunks(data);
  for (size_t n = 0; n < 2048; ++n) {
    const auto chunk = chunks.TakeChunk();
    for (size_t k = 0; k < kChunk; ++k) ASSERT_EQ(chunk[k], data[byteAt(n, k)]) << n << " " << k;
  }
  EXPECT_FALSE(chunks.Overrun());

  // Whole bytes walk each chunk from its last byte; four bits at a time, the high half of a byte comes first.
  RotatedBlockBitReader bits(data);
  for (size_t k = kChunk; k-- > 0;) ASSERT_EQ(bits.Take(8), data[byteAt(0, k)]);
  EXPECT_EQ(bits.Take(4), uint32_t{data[byteAt(1, 15)]} >> 4);
  EXPECT_EQ(bits.Take(4), data[byteAt(1, 15)] & 0xFu);

  // A block that the bytes hold only in part is read as far as they go.
  RotatedBlockBitReader cut{std::span(data).first(kBlock + 8184)};
  for (size_t n = 0; n < 1024; ++n) cut.TakeChunk();
  EXPECT_FALSE(cut.Overrun());
  const auto first = cut.TakeChunk();
  EXPECT_TRUE(cut.Overrun());
  EXPECT_TRUE(std::ranges::all_of(first, [](uint8_t b) { return b == 0; }));
}

TEST(KitBitReaders, GiveZerosBeyondTheirBytesAndTellOfThem) {
  // Three bytes: a 32-bit word that the bytes hold only in part.
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0xCD};
  LittleWordBitReader<4> bits(bytes);
  EXPECT_EQ(bits.Get(24), 0x00CD12u);
  EXPECT_FALSE(bits.Overrun());
  EXPECT_EQ(bits.Get(8), 0x34u);
  EXPECT_TRUE(bits.Overrun());
  // From the second byte on, the word holds two of them, and its top half lies beyond the bytes. Overrun counts
  // bits, so the first half taken is within them.
  bits.Seek(1);
  EXPECT_EQ(bits.Get(16), 0u);
  EXPECT_FALSE(bits.Overrun());
  EXPECT_EQ(bits.Get(16), 0xCD12u);
  EXPECT_TRUE(bits.Overrun());

  LowFirstWordBitReader low(std::span<const uint8_t>(bytes).first(2));
  EXPECT_EQ(low.Get(12), 0x412u);
  EXPECT_FALSE(low.Overrun());
  EXPECT_EQ(low.Get(8), 0x03u);
  EXPECT_TRUE(low.Overrun());
}

TEST(KitDifferences, AreWhatLosslessJPEGAndTwosComplementMake) {
  for (uint32_t length = 0; length <= 16; ++length) {
    const ZQJPEG::Impl::HuffmanSymbol symbol{.size = uint8_t(length)};
    for (uint32_t value = 0; value < (1u << length); ++value) {
      const uint64_t top = length == 0 ? 0 : uint64_t{value} << (64 - length);
      ASSERT_EQ(CodedDifference(value, length), symbol.Value(top)) << value << " in " << length;
    }
  }
  for (uint32_t value = 0; value < 256; ++value) EXPECT_EQ(TwosComplement(value, 8), int8_t(value));
  EXPECT_EQ(TwosComplement(0xFFFF8000u, 16), -32768);
  EXPECT_EQ(TwosComplement(0x80000000u, 32), INT32_MIN);
  EXPECT_EQ(TwosComplement(1, 0), 0);
}

}  // namespace
