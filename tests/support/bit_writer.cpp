#include "support/bit_writer.h"

#include <algorithm>
#include <utility>

namespace test {

void BitWriter::Put(uint32_t value, uint32_t count) {
  for (; count > 32; --count) Bit(0);
  // As many bits at a time as the byte in progress takes: the tests write sensors of many millions of samples.
  while (count > 0) {
    const uint32_t take = std::min(count, 8 - fPending);
    count -= take;
    fByte = static_cast<uint8_t>(fByte << take | ((value >> count) & ((1u << take) - 1)));
    fWritten += take;
    fPending += take;
    if (fPending == 8) Flush();
  }
}

void BitWriter::Copy(const std::vector<uint8_t>& from, uint64_t begin, uint64_t end) {
  const auto bitsAt = [&](uint64_t at, uint32_t count) {
    uint32_t word = 0;
    for (size_t byte = at / 8; byte < at / 8 + 4; ++byte) word = word << 8 | (byte < from.size() ? from[byte] : 0);
    return (word >> (32 - at % 8 - count)) & ((1u << count) - 1);
  };
  // Up to the next whole byte, then a byte at a time: the tests copy the rows of sensors of many millions of samples.
  const auto lead = static_cast<uint32_t>(std::min<uint64_t>((8 - fPending) % 8, end - begin));
  if (lead != 0) Put(bitsAt(begin, lead), lead);
  uint64_t at = begin + lead;
  if (fStuffing == Stuffing::kNone) {
    const uint32_t shift = at % 8;
    for (; end - at >= 8; at += 8) {
      const size_t byte = at / 8;
      const uint32_t next = shift != 0 && byte + 1 < from.size() ? from[byte + 1] : 0;
      fBytes.push_back(static_cast<uint8_t>(from[byte] << shift | next >> (8 - shift)));
      fWritten += 8;
    }
  }
  for (; at < end;) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(24, end - at));
    Put(bitsAt(at, count), count);
    at += count;
  }
}

void BitWriter::PadTo(uint32_t multiple, uint32_t fill) {
  while (fWritten % multiple != 0) Bit(fill);
}

std::vector<uint8_t> BitWriter::Finish(size_t slack) {
  PadTo(8);
  fBytes.resize(fBytes.size() + slack);
  return std::move(fBytes);
}

std::vector<uint8_t> BitWriter::FinishLittleEndianWords() {
  PadTo(32);
  for (auto word = fBytes.begin(); word != fBytes.end(); word += 4) std::reverse(word, word + 4);
  return std::move(fBytes);
}

void BitWriter::Bit(uint32_t bit) {
  fByte = static_cast<uint8_t>(fByte << 1 | (bit & 1));
  ++fWritten;
  if (++fPending == 8) Flush();
}

void BitWriter::Flush() {
  fBytes.push_back(fByte);
  if (fStuffing == Stuffing::kZeroAfterFF && fByte == 0xFF) fBytes.push_back(0);
  fByte = 0;
  fPending = 0;
}

}  // namespace test
