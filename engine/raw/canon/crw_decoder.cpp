/*
 * Turns the stored bytes of three sample codings into 16-bit samples: Huffman-coded blocks of 64
 * differences, separate low bits, and two 10-bit packings. For the blocks, the coded bytes are
 * first unstuffed, then a bit reader and a pair of tables give the differences of a block, and
 * running sums turn these into samples. The decoder's state keeps the reader, the sums, the column
 * and the unused samples between calls, so the samples come strictly in stream order. Adding low
 * bits and unpacking keep no state; the low bits go onto samples already decoded.
 */
#include "raw/canon/crw_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/bit_reader.h"
#include "jpeg/decode/huffman_reader.h"

namespace {

using ZQJPEG::HuffmanRecord;
using ZQJPEG::Impl::HuffmanDecodeTable;
using ZQJPEG::Impl::HuffmanSymbol;

// The counts are the numbers of codes of 1 to 16 bits and the symbols follow in code order, so
// there must be as many symbols as the counts add up to: 1 + 4 + 2 + 3 + 1 + 2 = 13 in the first
// record below.
HuffmanRecord Record(std::initializer_list<uint8_t> counts, std::initializer_list<uint8_t> symbols) {
  HuffmanRecord record;
  std::ranges::copy(counts, record.counts.begin());
  std::ranges::copy(symbols, record.values.begin());
  return record;
}

struct RecordPair {
  HuffmanRecord fFirst;
  HuffmanRecord fOthers;
};

/// By table number: the table of the first difference of a block, and that of the others. A symbol's high four bits
/// are the differences of 0 that come before its own, and its low four the bits of its own.
const std::array<RecordPair, kCanonTableCount>& Records() {
  static const std::array<RecordPair, kCanonTableCount> records = {
      RecordPair{Record({0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 3, 5, 6, 2, 7, 1, 8, 9, 0, 10, 11, 255}),
                 Record({0, 2, 2, 2, 1, 4, 2, 1, 2, 5, 1, 1, 0, 0, 0, 139},
                        {
                            0x03, 0x04, 0x02, 0x05, 0x01, 0x06, 0x07, 0x08, 0x12, 0x13, 0x11, 0x14, 0x09, 0x15, 0x22,
                            0x00, 0x21, 0x16, 0x0A, 0xF0, 0x23, 0x17, 0x24, 0x31, 0x32, 0x18, 0x19, 0x33, 0x25, 0x41,
                            0x34, 0x42, 0x35, 0x51, 0x36, 0x37, 0x38, 0x29, 0x79, 0x26, 0x1A, 0x39, 0x56, 0x57, 0x28,
                            0x27, 0x52, 0x55, 0x58, 0x43, 0x76, 0x59, 0x77, 0x54, 0x61, 0xF9, 0x71, 0x78, 0x75, 0x96,
                            0x97, 0x49, 0xB7, 0x53, 0xD7, 0x74, 0xB6, 0x98, 0x47, 0x48, 0x95, 0x69, 0x99, 0x91, 0xFA,
                            0xB8, 0x68, 0xB5, 0xB9, 0xD6, 0xF7, 0xD8, 0x67, 0x46, 0x45, 0x94, 0x89, 0xF8, 0x81, 0xD5,
                            0xF6, 0xB4, 0x88, 0xB1, 0x2A, 0x44, 0x72, 0xD9, 0x87, 0x66, 0xD4, 0xF5, 0x3A, 0xA7, 0x73,
                            0xA9, 0xA8, 0x86, 0x62, 0xC7, 0x65, 0xC8, 0xC9, 0xA1, 0xF4, 0xD1, 0xE9, 0x5A, 0x92, 0x85,
                            0xA6, 0xE7, 0x93, 0xE8, 0xC1, 0xC6, 0x7A, 0x64, 0xE1, 0x4A, 0x6A, 0xE6, 0xB3, 0xF1, 0xD3,
                            0xA5, 0x8A, 0xB2, 0x9A, 0xBA, 0x84, 0xA4, 0x63, 0xE5, 0xC5, 0xF3, 0xD2, 0xC4, 0x82, 0xAA,
                            0xDA, 0xE4, 0xF2, 0xCA, 0x83, 0xA3, 0xA2, 0xC3, 0xEA, 0xC2, 0xE2, 0xE3,
                        })},
      RecordPair{Record({0, 2, 2, 3, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, {3, 2, 4, 1, 5, 0, 6, 7, 9, 8, 10, 11, 255}),
                 Record({0, 2, 2, 1, 4, 1, 4, 1, 3, 3, 1, 0, 0, 0, 0, 140},
                        {
                            0x02, 0x03, 0x01, 0x04, 0x05, 0x12, 0x11, 0x06, 0x13, 0x07, 0x08, 0x14, 0x22, 0x09, 0x21,
                            0x00, 0x23, 0x15, 0x31, 0x32, 0x0A, 0x16, 0xF0, 0x24, 0x33, 0x41, 0x42, 0x19, 0x17, 0x25,
                            0x18, 0x51, 0x34, 0x43, 0x52, 0x29, 0x35, 0x61, 0x39, 0x71, 0x62, 0x36, 0x53, 0x26, 0x38,
                            0x1A, 0x37, 0x81, 0x27, 0x91, 0x79, 0x55, 0x45, 0x28, 0x72, 0x59, 0xA1, 0xB1, 0x44, 0x69,
                            0x54, 0x58, 0xD1, 0xFA, 0x57, 0xE1, 0xF1, 0xB9, 0x49, 0x47, 0x63, 0x6A, 0xF9, 0x56, 0x46,
                            0xA8, 0x2A, 0x4A, 0x78, 0x99, 0x3A, 0x75, 0x74, 0x86, 0x65, 0xC1, 0x76, 0xB6, 0x96, 0xD6,
                            0x89, 0x85, 0xC9, 0xF5, 0x95, 0xB4, 0xC7, 0xF7, 0x8A, 0x97, 0xB8, 0x73, 0xB7, 0xD8, 0xD9,
                            0x87, 0xA7, 0x7A, 0x48, 0x82, 0x84, 0xEA, 0xF4, 0xA6, 0xC5, 0x5A, 0x94, 0xA4, 0xC6, 0x92,
                            0xC3, 0x68, 0xB5, 0xC8, 0xE4, 0xE5, 0xE6, 0xE9, 0xA2, 0xA3, 0xE3, 0xC2, 0x66, 0x67, 0x93,
                            0xAA, 0xD4, 0xD5, 0xE7, 0xF8, 0x88, 0x9A, 0xD7, 0x77, 0xC4, 0x64, 0xE2, 0x98, 0xA5, 0xCA,
                            0xDA, 0xE8, 0xF3, 0xF6, 0xA9, 0xB2, 0xB3, 0xF2, 0xD2, 0x83, 0xBA, 0xD3,
                        })},
      RecordPair{Record({0, 0, 6, 3, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {6, 5, 7, 4, 8, 3, 9, 2, 0, 10, 1, 11, 255}),
                 Record({0, 0, 6, 2, 1, 3, 3, 2, 5, 1, 2, 2, 8, 10, 0, 117},
                        {
                            0x04, 0x05, 0x03, 0x06, 0x02, 0x07, 0x01, 0x08, 0x09, 0x12, 0x13, 0x14, 0x11, 0x15, 0x0A,
                            0x16, 0x17, 0xF0, 0x00, 0x22, 0x21, 0x18, 0x23, 0x19, 0x24, 0x32, 0x31, 0x25, 0x33, 0x38,
                            0x37, 0x34, 0x35, 0x36, 0x39, 0x79, 0x57, 0x58, 0x59, 0x28, 0x56, 0x78, 0x27, 0x41, 0x29,
                            0x77, 0x26, 0x42, 0x76, 0x99, 0x1A, 0x55, 0x98, 0x97, 0xF9, 0x48, 0x54, 0x96, 0x89, 0x47,
                            0xB7, 0x49, 0xFA, 0x75, 0x68, 0xB6, 0x67, 0x69, 0xB9, 0xB8, 0xD8, 0x52, 0xD7, 0x88, 0xB5,
                            0x74, 0x51, 0x46, 0xD9, 0xF8, 0x3A, 0xD6, 0x87, 0x45, 0x7A, 0x95, 0xD5, 0xF6, 0x86, 0xB4,
                            0xA9, 0x94, 0x53, 0x2A, 0xA8, 0x43, 0xF5, 0xF7, 0xD4, 0x66, 0xA7, 0x5A, 0x44, 0x8A, 0xC9,
                            0xE8, 0xC8, 0xE7, 0x9A, 0x6A, 0x73, 0x4A, 0x61, 0xC7, 0xF4, 0xC6, 0x65, 0xE9, 0x72, 0xE6,
                            0x71, 0x91, 0x93, 0xA6, 0xDA, 0x92, 0x85, 0x62, 0xF3, 0xC5, 0xB2, 0xA4, 0x84, 0xBA, 0x64,
                            0xA5, 0xB3, 0xD2, 0x81, 0xE5, 0xD3, 0xAA, 0xC4, 0xCA, 0xF2, 0xB1, 0xE4, 0xD1, 0x83, 0x63,
                            0xEA, 0xC3, 0xE2, 0x82, 0xF1, 0xA3, 0xC2, 0xA1, 0xC1, 0xE3, 0xA2, 0xE1,
                        })},
  };
  return records;
}

struct TablePair {
  HuffmanDecodeTable fFirst;
  HuffmanDecodeTable fOthers;
};

// The decode tables are built once, on first use, and live until the program ends, so a decoder
// may keep the reference. A table number past the last takes the last: 7 gives table 2.
const TablePair& Tables(uint32_t table) {
  static const std::array<TablePair, kCanonTableCount> tables = [] {
    const auto& records = Records();
    return std::array<TablePair, kCanonTableCount>{
        TablePair{HuffmanDecodeTable(records[0].fFirst), HuffmanDecodeTable(records[0].fOthers)},
        TablePair{HuffmanDecodeTable(records[1].fFirst), HuffmanDecodeTable(records[1].fOthers)},
        TablePair{HuffmanDecodeTable(records[2].fFirst), HuffmanDecodeTable(records[2].fOthers)}};
  }();
  return tables[std::min(table, kCanonTableCount - 1)];
}

constexpr uint32_t kBlockSize = 64;
constexpr uint32_t kBaseStart = 512;
// As run and size this would read 15 and 15, but it stands for one place left at 0 and has no
// difference bits after its code.
constexpr uint8_t kSkipOne = 0xFF;
constexpr uint8_t kStuffedByte = 0xFF;
// At 64 samples a block, this is one check in 262144 samples.
constexpr uint32_t kBlocksPerAbortCheck = 4096;
/// The coded bytes without the byte that follows each 0xFF.
std::vector<uint8_t> Unstuff(std::span<const uint8_t> data) {
  std::vector<uint8_t> bytes;
  bytes.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    bytes.push_back(data[i]);
    // The byte is dropped whatever its value, so FF 00 12 becomes FF 12. After a final 0xFF the
    // index merely passes the end and the loop stops.
    if (data[i] == kStuffedByte) ++i;
  }
  return bytes;
}

// A total length of 0 means that the lookup found no code, so the long codes are tried only after
// the short ones fail.
HuffmanSymbol Find(const HuffmanDecodeTable& table, uint64_t bits) {
  HuffmanSymbol symbol = table.FindShort(bits);
  if (symbol.totalLength == 0) symbol = table.FindLong(bits);
  RequireFormat(symbol.totalLength != 0, "A Canon difference code that no table has");
  return symbol;
}

using Block = std::array<int32_t, kBlockSize>;

void DecodeBlock(BitReader& bits, const TablePair& tables, Block& differences) {
  // Runs, skipped places and an early end of the block write nothing, and rely on these zeros.
  differences.fill(0);
  for (uint32_t i = 0; i < kBlockSize; ++i) {
    bits.Refill();
    const HuffmanSymbol symbol = Find(i == 0 ? tables.fFirst : tables.fOthers, bits.Peek());
    const auto value = static_cast<uint8_t>(symbol.run << 4 | symbol.size);
    // A 0 ends the block except in first place, where it is an ordinary difference without bits of
    // its own. For both special symbols just the code is skipped, as the total length would also
    // count difference bits.
    if ((value == 0 && i > 0) || value == kSkipOne) {
      bits.Skip(symbol.codeLength);
      if (value == 0) return;
      continue;
    }
    // The run moves to the symbol's own place and the loop then steps past it: at place 5, 0x23
    // leaves 5 and 6 at 0, puts a 3-bit difference at 7 and goes on at 8.
    i += symbol.run;
    // A run may lead past the block's end. The difference is then dropped, but its bits are still
    // skipped below so that the reader stays in step.
    if (i < kBlockSize) differences[i] = symbol.Value(bits.Peek());
    bits.Skip(symbol.totalLength);
  }
}

}  // namespace

const ZQJPEG::HuffmanRecord& CanonHuffmanRecord(uint32_t table, bool firstDifference) {
  const RecordPair& pair = Records()[std::min(table, kCanonTableCount - 1)];
  return firstDifference ? pair.fFirst : pair.fOthers;
}

struct CanonCompressedDecoder::State {
  State(std::span<const uint8_t> data, uint32_t table, uint32_t rowWidth)
      : fBytes(Unstuff(data)), fBits(fBytes), fTables(Tables(table)), fRowWidth(rowWidth) {}

  /// Decodes the next block of differences into samples.
  void NextBlock(dng_host& host) {
    if (fBlocks++ % kBlocksPerAbortCheck == 0) host.SniffForAbort();
    Block differences;
    DecodeBlock(fBits, fTables, differences);
    // Checked before the differences become samples, so a block that runs past the data gives
    // none.
    if (fBits.Overrun()) ThrowDngError(kErrorEndOfFile, "Canon raw data ends too soon");

    // A block's first difference is relative to that of the block before, across rows too: stored
    // firsts of 5 and -2 become 5 and 3.
    fCarry += static_cast<uint32_t>(differences[0]);
    differences[0] = static_cast<int32_t>(fCarry);
    for (uint32_t j = 0; j < kBlockSize; ++j) {
      // The sum goes by the place in the block, which has the parity of the column while rows are
      // of even width. From 512 and 512, differences 3, -1, 2, 0 give 515, 511, 517, 511.
      uint32_t& base = fBases[j % 2];
      base += static_cast<uint32_t>(differences[j]);
      fBlock[j] = static_cast<uint16_t>(base);
      // A row may end inside a block, so the sums restart here and not at a block's start.
      if (++fColumn == fRowWidth) {
        fBases = {kBaseStart, kBaseStart};
        fColumn = 0;
      }
    }
    fGiven = 0;
  }

  // Must stay declared before the bit reader, which is constructed from it.
  const std::vector<uint8_t> fBytes;
  BitReader fBits;
  const TablePair& fTables;
  const uint32_t fRowWidth;
  // Wrapping sums: only their low 16 bits are kept.
  uint32_t fCarry = 0;
  std::array<uint32_t, 2> fBases = {kBaseStart, kBaseStart};
  uint32_t fColumn = 0;
  uint64_t fBlocks = 0;
  std::array<uint16_t, kBlockSize> fBlock{};
  // Starting at a full block means that nothing is left to give, so the first sample asked for
  // decodes a block.
  uint32_t fGiven = kBlockSize;  ///< Of the block's samples.
};

CanonCompressedDecoder::CanonCompressedDecoder(std::span<const uint8_t> data, uint32_t table, uint32_t rowWidth) {
  // The column is compared after it is incremented, so a width of 0 would not match at a row's
  // end.
  Require(rowWidth > 0);
  fState = std::make_unique<State>(data, table, rowWidth);
}

CanonCompressedDecoder::~CanonCompressedDecoder() = default;

void CanonCompressedDecoder::Decode(dng_host& host, std::span<uint16_t> samples) {
  State& s = *fState;
  for (uint16_t& sample : samples) {
    // What a call leaves of a block waits for the next: a row of 100 samples takes one block and
    // 36 samples of a second, and the next row begins with the other 28.
    if (s.fGiven == kBlockSize) s.NextBlock(host);
    sample = s.fBlock[s.fGiven++];
  }
}

void DecodeCanonCompressed(dng_host& host, std::span<const uint8_t> data, uint32_t table, uint32_t rowWidth,
                           std::span<uint16_t> samples) {
  // The decoder is discarded after this one call, so samples left over from a part block would be
  // lost.
  Require(samples.size() % kBlockSize == 0);
  CanonCompressedDecoder(data, table, rowWidth).Decode(host, samples);
}

void AddCanonLowBits(std::span<const uint8_t> lowBits, std::span<uint16_t> samples, uint64_t first) {
  constexpr uint32_t kPerByte = 4;
  // Rounded up to whole bytes, counted from the start of the low bits: 6 samples from index 4 need
  // (4 + 6 + 3) / 4 = 3 bytes.
  Require(lowBits.size() >= (first + samples.size() + kPerByte - 1) / kPerByte);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint64_t at = first + i;
    // Sample 5 takes bits 2 and 3 of byte 1. With low bits of 2, a sample of 513 becomes 513 * 4 +
    // 2 = 2054.
    const uint32_t bits = lowBits[at / kPerByte] >> (2 * (at % kPerByte)) & 3;
    samples[i] = static_cast<uint16_t>(samples[i] << 2 | bits);
  }
}

void UnpackCanon10(CanonPacking packing, std::span<const uint8_t> bytes, std::span<uint16_t> samples) {
  // Rounds down, and samples past the last whole group are not written: of 20 samples the last 4
  // keep what the caller put there.
  const size_t groups = samples.size() / kCanonPackedGroupSamples;
  Require(bytes.size() >= groups * kCanonPackedGroupBytes);
  for (size_t group = 0; group < groups; ++group) {
    const uint8_t* b = &bytes[group * kCanonPackedGroupBytes];
    uint16_t* out = &samples[group * kCanonPackedGroupSamples];
    const auto sample = [](uint32_t high, uint32_t low) { return static_cast<uint16_t>(high << 2 | (low & 3)); };
    if (packing == CanonPacking::kLowBitBytes) {
      // Byte 1 gives its pairs of bits from the top down, byte 9 from the bottom up. The helper
      // masks all but two bits, so the shifts need no mask of their own.
      out[0] = sample(b[0], b[1] >> 6);
      out[1] = sample(b[2], b[1] >> 4);
      out[2] = sample(b[3], b[1] >> 2);
      out[3] = sample(b[4], b[1]);
      out[4] = sample(b[5], b[9]);
      out[5] = sample(b[6], b[9] >> 2);
      out[6] = sample(b[7], b[9] >> 4);
      out[7] = sample(b[8], b[9] >> 6);
      continue;
    }
    // The bytes of each pair swapped, then a string of bits, most significant first.
    uint32_t buffer = 0;
    uint32_t count = 0;
    uint32_t next = 0;
    for (uint32_t i = 0; i < kCanonPackedGroupSamples; ++i) {
      // The XOR reads bytes 1, 0, 3, 2 and so on. Bytes 0x40, 0x80 enter as 0x8040, whose top ten
      // bits are 513, and 6 bits remain for the next sample. Eight samples use exactly the group's
      // 80 bits.
      for (; count < 10; count += 8) buffer = buffer << 8 | b[next++ ^ 1];
      count -= 10;
      // The mask removes bits of earlier samples, which stay in the buffer above the unread ones.
      out[i] = static_cast<uint16_t>(buffer >> count & 0x3FF);
    }
  }
}
