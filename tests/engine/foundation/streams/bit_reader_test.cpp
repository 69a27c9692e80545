/*
 * Compares BitReader with a plain model that fetches one bit at a time, over several lengths,
 * start bits and random counts, until well past the end.
 */
#include "foundation/streams/bit_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

/// Bit `i` of the bytes, most significant first, and 0 beyond them.
uint32_t BitAt(const std::vector<uint8_t>& bytes, size_t i) {
  // Bit 10, for example, is in byte 1 and is shifted down by 5.
  return i / 8 < bytes.size() ? bytes[i / 8] >> (7 - i % 8) & 1 : 0;
}

TEST(BitReader, TakesBitsAsABitByBitReadingDoesAndZerosBeyondTheEnd) {
  std::mt19937 random(3);
  for (const size_t size : {0, 1, 7, 8, 9, 61}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = uint8_t(random());
    // Bit 13 is already beyond the end of the shortest inputs.
    for (const size_t start : {size_t{0}, size_t{3}, size_t{13}}) {
      BitReader reader(bytes, start);
      size_t position = start;
      while (position < 8 * size + 80) {
        const uint32_t count = random() % 33;
        uint32_t expected = 0;
        for (uint32_t i = 0; i < count; ++i) expected = expected << 1 | BitAt(bytes, position + i);
        ASSERT_EQ(reader.Get(count), expected) << size << " bytes, bit " << position;
        position += count;
        ASSERT_EQ(reader.BitPosition(), position);
        // Standing exactly at the end is not yet an overrun.
        ASSERT_EQ(reader.Overrun(), position > 8 * size);
      }
    }
  }
}

}  // namespace
