/*
 * Turns sensor samples into the byte layouts of Canon's raw files, so that tests can feed a
 * decoder data whose right answer they know. The block coder takes differences within a row and
 * writes each as a Huffman symbol for its run and size, followed by its plain bits. The low-bit
 * and ten-bit packers share nothing with it but the sample type and, for one layout, the bit
 * writer. No state outlives a call.
 */
#include "support/canon_encoders.h"

#include <array>
#include <bit>
#include <cstdlib>

#include "jpeg/common/format.h"
#include "raw/canon/crw_decoder.h"
#include "support/bit_writer.h"

namespace test {
namespace {

struct Code {
  uint32_t fBits = 0;
  uint32_t fLength = 0;  ///< 0 where the table has no such symbol.
};

// Turns the record round, from code order to lookup by symbol. Symbols the record never visits
// keep length 0, which PutSymbol relies on to spot them.
std::array<Code, 256> CodesOf(const ZQJPEG::HuffmanRecord& record) {
  std::array<Code, 256> codes{};
  record.ForEachCode([&](uint8_t symbol, uint32_t code, uint32_t length) { codes[symbol] = {code, length}; });
  return codes;
}

/// The JPEG form of a difference: its bit count, and the bits (T.81 F.1.2.1).
Code Magnitude(int32_t value) {
  // For -5 the length is 3 and the bits are -5 + 7 = 2, written 010; for 5 they are 101. A value
  // of 0 has length 0 and so no bits.
  const auto length = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(value))));
  const int32_t bits = value < 0 ? value + (1 << length) - 1 : value;
  return {static_cast<uint32_t>(bits), length};
}

void PutSymbol(BitWriter& writer, const std::array<Code, 256>& codes, uint32_t symbol) {
  const Code code = codes.at(symbol);
  // A symbol without a code would leave a stream that cannot be decoded, so the test run stops
  // here.
  if (code.fLength == 0) std::abort();
  writer.Put(code.fBits, code.fLength);
}

}  // namespace

std::vector<uint8_t> EncodeCanonCompressed(std::span<const uint16_t> samples, uint32_t rowWidth, uint32_t table) {
  const auto first = CodesOf(CanonHuffmanRecord(table, true));
  const auto others = CodesOf(CanonHuffmanRecord(table, false));
  BitWriter writer(BitWriter::Stuffing::kZeroAfterFF);
  // One base for even and one for odd places in a block, since neighbours in a mosaic have
  // different colours. Places and columns agree in parity as long as rowWidth is even.
  std::array<int32_t, 2> bases = {512, 512};
  int32_t carry = 0;
  uint32_t column = 0;
  for (size_t start = 0; start + 64 <= samples.size(); start += 64) {
    std::array<int32_t, 64> differences{};
    for (uint32_t j = 0; j < 64; ++j) {
      differences[j] = samples[start + j] - bases[j % 2];
      bases[j % 2] = samples[start + j];
      // The column runs on from block to block, so a row may end, and the bases start again, in
      // the middle of one.
      if (++column == rowWidth) {
        bases = {512, 512};
        column = 0;
      }
    }
    // The first difference is coded against that of the block before, and the carry is not reset
    // at a row's end. First differences of 5 and then 3 are written as 5 and -2.
    const int32_t dc = differences[0] - carry;
    carry = differences[0];
    const Code dcBits = Magnitude(dc);
    PutSymbol(writer, first, dcBits.fLength);
    writer.Put(dcBits.fBits, dcBits.fLength);

    uint32_t zeros = 0;
    for (uint32_t i = 1; i < 64; ++i) {
      if (differences[i] == 0) {
        ++zeros;
        continue;
      }
      // A symbol has four bits for the run, so longer runs are first cut by sixteens. With 18
      // zeros before a 3, 0xF0 takes 16 and the symbol 0x22 says two zeros and two bits.
      for (; zeros > 15; zeros -= 16) PutSymbol(writer, others, 0xF0);
      const Code bits = Magnitude(differences[i]);
      PutSymbol(writer, others, zeros << 4 | bits.fLength);
      writer.Put(bits.fBits, bits.fLength);
      zeros = 0;
    }
    // Symbol 0 ends the block early. A block whose last difference is not 0 gets none, as its 64
    // places are already full.
    if (zeros > 0) PutSymbol(writer, others, 0);
  }
  return writer.Finish();
}

std::vector<uint8_t> CanonLowBits(std::span<const uint16_t> samples) {
  std::vector<uint8_t> bytes(samples.size() / 4);
  // The first sample of four takes the lowest bits: 1, 2, 3, 0 give 1 + 8 + 48 = 0x39.
  for (size_t i = 0; i < samples.size(); ++i) bytes[i / 4] |= static_cast<uint8_t>((samples[i] & 3) << (2 * (i % 4)));
  return bytes;
}

std::vector<uint8_t> PackCanon10(std::span<const uint16_t> row, bool lowBitBytes) {
  std::vector<uint8_t> bytes;
  for (size_t start = 0; start + 8 <= row.size(); start += 8) {
    const auto s = row.subspan(start, 8);
    std::array<uint8_t, 10> group{};
    if (lowBitBytes) {
      // High bits in bytes 0 and 2 to 8; the low bits of the first four in byte 1 from its top, of the last four in
      // byte 9 from its bottom.
      constexpr std::array<uint32_t, 8> kHighByte = {0, 2, 3, 4, 5, 6, 7, 8};
      for (uint32_t i = 0; i < 8; ++i) {
        group[kHighByte[i]] = static_cast<uint8_t>(s[i] >> 2);
        const uint32_t low = s[i] & 3;
        if (i < 4) {
          group[1] |= static_cast<uint8_t>(low << (6 - 2 * i));
        } else {
          group[9] |= static_cast<uint8_t>(low << (2 * (i - 4)));
        }
      }
    } else {
      BitWriter writer;
      for (const uint16_t sample : s) writer.Put(sample, 10);
      const std::vector<uint8_t> string = writer.Finish();
      // Eight samples of 10 bits fill exactly ten bytes, so each index has a partner: i ^ 1 swaps
      // 0 with 1, 2 with 3 and so on.
      for (uint32_t i = 0; i < 10; ++i) group[i] = string[i ^ 1];
    }
    bytes.insert(bytes.end(), group.begin(), group.end());
  }
  return bytes;
}

}  // namespace test
