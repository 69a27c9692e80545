#pragma once

#include <array>
#include <cstdint>

#include "foundation/streams/bit_reader.h"
#include "jpeg/common/format.h"

namespace ZQJPEG::Impl {

using ::BitReader;

/// A decoded symbol: `run` zeros, then a value in `size` further bits.
struct HuffmanSymbol {
  uint8_t totalLength = 0;  ///< Of the code and the value together.
  uint8_t codeLength = 0;
  uint8_t run = 0;
  uint8_t size = 0;

  /// The signed value that follows the code at the top of `bits` (T.81 figure F.12).
  int32_t Value(uint64_t bits) const {
    const uint64_t valueBits = bits << codeLength;
    const auto magnitude = int32_t(valueBits >> 1 >> (63 - size));
    const auto isNegative = ~int32_t(int64_t(valueBits) >> 63);
    return magnitude + (isNegative & (1 - (1 << size)));
  }
};

class HuffmanDecodeTable {
 public:
  /// The record must be valid.
  explicit HuffmanDecodeTable(const HuffmanRecord& record);

  /// The symbol whose code is at the top of `bits`; raises eZQJPEGErrorBadFormat if there is none.
  HuffmanSymbol Decode(uint64_t bits) const {
    const HuffmanSymbol symbol = FindShort(bits);
    if (symbol.totalLength != 0) [[likely]]
      return symbol;
    return DecodeLong(bits);
  }

  /// The two steps of Decode, for codes of up to kLookupBits and for longer ones. A total length of 0 means no match.
  HuffmanSymbol FindShort(uint64_t bits) const { return fShortCodes[bits >> (64 - kLookupBits)]; }
  HuffmanSymbol FindLong(uint64_t bits) const;

  static constexpr uint32_t kLookupBits = 11;

 private:
  HuffmanSymbol DecodeLong(uint64_t bits) const;

  std::array<HuffmanSymbol, 1 << kLookupBits> fShortCodes;
  std::array<uint8_t, 256> fValues;
  std::array<uint32_t, kMaxCodeLength + 1> fEndCode{};     ///< By length: the code after its last one.
  std::array<uint32_t, kMaxCodeLength + 1> fIndexShift{};  ///< By length: what turns a code into its value's index.
};

}  // namespace ZQJPEG::Impl
