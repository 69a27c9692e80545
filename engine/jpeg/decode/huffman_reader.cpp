/*
 * Turns a Huffman record into tables and finds symbols in them: short codes fill a table indexed
 * by the next kLookupBits bits, longer ones are matched length by length.
 */
#include "jpeg/decode/huffman_reader.h"

#include <algorithm>

#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {
namespace {

HuffmanSymbol MakeSymbol(uint8_t value, uint32_t codeLength) {
  const uint8_t size = value % 16;
  return {uint8_t(codeLength + size), uint8_t(codeLength), uint8_t(value / 16), size};
}

}  // namespace

HuffmanDecodeTable::HuffmanDecodeTable(const HuffmanRecord& record) : fValues(record.values) {
  uint32_t index = 0;
  record.ForEachCode([&](uint8_t value, uint32_t code, uint32_t length) {
    fEndCode[length] = code + 1;
    // Codes of one length are consecutive, so this difference is the same for each; it may wrap
    // below 0, and adding the code wraps it back.
    fIndexShift[length] = index++ - code;
    if (length <= kLookupBits) {
      // A code of 9 bits fills the 1 << 2 = 4 entries that begin with it.
      const uint32_t freeBits = kLookupBits - length;
      std::fill_n(&fShortCodes[code << freeBits], 1 << freeBits, MakeSymbol(value, length));
    }
  });
}

HuffmanSymbol HuffmanDecodeTable::FindLong(uint64_t bits) const {
  for (uint32_t length = kLookupBits + 1; length <= kMaxCodeLength; ++length) {
    const auto code = uint32_t(bits >> (64 - length));
    // A length without codes has an end code of 0 and so matches nothing.
    if (code < fEndCode[length]) return MakeSymbol(fValues[code + fIndexShift[length]], length);
  }
  return {};
}

HuffmanSymbol HuffmanDecodeTable::DecodeLong(uint64_t bits) const {
  const HuffmanSymbol symbol = FindLong(bits);
  Require(symbol.totalLength != 0, eZQJPEGErrorBadFormat);
  return symbol;
}

}  // namespace ZQJPEG::Impl
