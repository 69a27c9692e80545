// LZW as TIFF 6.0 has it: codes of 9 to 12 bits, most significant bit first, which widen one entry early.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/streams/bit_reader.h"
#include "negative/codecs/byte_compression.h"

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstStringCode = 258;
constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kCodeCount = 1 << kMaxCodeBits;

/// The width of a code, given the next free one as the reader knows it.
uint32_t CodeBits(uint32_t nextCode) { return std::min<uint32_t>(std::bit_width(nextCode + 1), kMaxCodeBits); }

/// Every string of the table has been written before, so an entry is just a place in the output.
class tiff_lzw_decoder {
 public:
  tiff_lzw_decoder(std::span<const uint8_t> input, std::span<uint8_t> output) : fBits(input), fOutput(output) {}

  void Expand() {
    uint32_t nextCode = kFirstStringCode;
    String previous;  // Empty at the start of a table.
    for (uint32_t written = 0; written < fOutput.size();) {
      const uint32_t code = ReadCode(CodeBits(nextCode));
      if (code == kClearCode) {
        nextCode = kFirstStringCode;
        previous = {};
        continue;
      }
      // The previous string is followed by the first byte of this one, whichever that will be.
      if (previous.fLength != 0 && nextCode < kCodeCount) fTable[nextCode++] = {previous.fStart, previous.fLength + 1};
      RequireFormat(code != kEndCode && (code < nextCode || previous.fLength != 0), "Damaged LZW data");

      previous = {written, 1};
      if (code < kClearCode) {
        fOutput[written] = static_cast<uint8_t>(code);
      } else {
        // A code beyond the table stands for the previous string and its first byte, as the newest entry does.
        previous.fLength = Repeat(fTable[std::min(code, nextCode - 1)], written);
      }
      written += previous.fLength;
    }
  }

 private:
  struct String {
    uint32_t fStart = 0;
    uint32_t fLength = 0;
  };

  uint32_t ReadCode(uint32_t bits) {
    const uint32_t code = fBits.Get(bits);
    RequireFormat(!fBits.Overrun(), "LZW data ends too soon");
    return code;
  }

  /// Returns how much of the string had room.
  uint32_t Repeat(String string, uint32_t at) {
    constexpr uint32_t kShort = 16;
    const uint8_t* const from = &fOutput[string.fStart];
    uint8_t* const to = &fOutput[at];
    const auto room = static_cast<uint32_t>(fOutput.size() - at);
    const uint32_t length = std::min(string.fLength, room);

    // The last byte is copied apart, because that of the newest string is the first one written here.
    if (length <= kShort && room >= kShort) [[likely]] {
      std::memmove(to, from, kShort);
    } else {
      std::memcpy(to, from, length - 1);
    }
    to[length - 1] = string.fStart + length > at ? from[0] : from[length - 1];
    return length;
  }

  BitReader fBits;
  std::span<uint8_t> fOutput;
  std::array<String, kCodeCount> fTable;
};

class dng_lzw_compressor {
 public:
  explicit dng_lzw_compressor(std::span<uint8_t> output) : fOutput(output) {}

  std::span<uint8_t> Compress(std::span<const uint8_t> input) {
    Clear();
    if (!input.empty()) {
      uint32_t current = input[0];
      for (const uint8_t byte : input.subspan(1)) current = Extend(current, byte);
      PutCode(current);
      ++fNextCode;
    }
    PutCode(kEndCode);
    if (fBitCount != 0) fOutput[fSize++] = static_cast<uint8_t>(fBits << (8 - fBitCount));
    return fOutput.first(fSize);
  }

 private:
  static constexpr uint32_t kLastStringCode = kCodeCount - 4;
  static constexpr uint32_t kHashBits = kMaxCodeBits + 1;

  /// Returns the code of the string with the byte appended. Where there is none, ends the string and starts another.
  uint32_t Extend(uint32_t code, uint8_t byte) {
    const uint32_t key = code << 8 | byte;
    uint32_t slot = key * 0x9E3779B1 >> (32 - kHashBits);
    for (; fSlots[slot] != 0; slot = (slot + 1) % fSlots.size()) {
      if (fSlots[slot] >> kMaxCodeBits == key) return fSlots[slot] % kCodeCount;
    }
    PutCode(code);
    fSlots[slot] = key << kMaxCodeBits | fNextCode;
    if (fNextCode++ > kLastStringCode) Clear();
    return byte;
  }

  void Clear() {
    PutCode(kClearCode);
    fSlots.fill(0);
    fNextCode = kFirstStringCode;
  }

  void PutCode(uint32_t code) {
    // The reader's table is one entry behind ours.
    const uint32_t bits = CodeBits(fNextCode - 1);
    fBits = fBits << bits | code;
    for (fBitCount += bits; fBitCount >= 8; fBitCount -= 8) {
      fOutput[fSize++] = static_cast<uint8_t>(fBits >> (fBitCount - 8));
    }
  }

  std::span<uint8_t> fOutput;
  size_t fSize = 0;
  uint32_t fBits = 0;
  uint32_t fBitCount = 0;
  uint32_t fNextCode = kFirstStringCode;
  std::array<uint32_t, 1 << kHashBits> fSlots{};  ///< A string's prefix, last byte and code; 0 when free.
};

/// The first writers of TIFF put the bits of each code in the other order and widened codes one entry later. Their
/// data begins with a clear code whose lowest bit comes first, where ours begins 0x80.
bool HasTheOldBitOrder(std::span<const uint8_t> input) { return input.size() >= 2 && input[0] == 0 && (input[1] & 1); }

}  // namespace

void RequireLZWOfTodaysBitOrder(std::span<const uint8_t> input) {
  if (HasTheOldBitOrder(input))
    ThrowDngError(kErrorUnsupportedCompression, "LZW of the old bit order is not supported");
}

void ExpandLZW(std::span<const uint8_t> input, std::span<uint8_t> output) {
  Require(output.size() <= UINT32_MAX);
  RequireLZWOfTodaysBitOrder(input);
  tiff_lzw_decoder(input, output).Expand();
}

std::span<uint8_t> CompressLZW(std::span<const uint8_t> input, std::span<uint8_t> output) {
  if (output.size() < MaxLZWSize(input.size())) ThrowOverflow("Compression output buffer overflow");
  return dng_lzw_compressor(output).Compress(input);
}
