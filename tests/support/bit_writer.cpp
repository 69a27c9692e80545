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
