#pragma once

// The bit orders of the raw files. Bytes in order, each from its most significant bit, are read by the foundation's
// BitReader; the readers here take their bits out of words. Like it, each reads only the bytes that it is given:
// beyond their end it supplies zero bits, and Overrun tells whether it has handed any of them out, so that a decoder
// decides where data that end too soon become an error.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/streams/bit_reader.h"

/// Bits from the most significant on, out of little-endian words of `kWordBytes` bytes, 2 or 4.
template <uint32_t kWordBytes>
class LittleWordBitReader {
  static_assert(kWordBytes == 2 || kWordBytes == 4);

 public:
  explicit LittleWordBitReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  /// Starts again from a byte position, which may lie beyond the bytes.
  void Seek(size_t position) {
    fNext = position;
    fBits = 0;
    fCount = 0;
  }

  /// Takes 0 to 32 bits.
  uint32_t Get(uint32_t count) {
    while (fCount <= 64 - kWordBits) {
      fBits |= uint64_t{Word()} << (64 - kWordBits - fCount);
      fCount += kWordBits;
    }
    const auto value = uint32_t(fBits >> 1 >> (63 - count));
    fBits <<= count;
    fCount -= count;
    return value;
  }

  /// Of the next bit to be taken, counted from the start of the bytes.
  size_t BitPosition() const { return fNext * 8 - fCount; }
  /// Whether more bits have been taken than the bytes hold. Of a last word that they hold in part, the bits beyond
  /// them are its top ones, so those taken up to the count are zeros.
  bool Overrun() const { return BitPosition() > fBytes.size() * 8; }

 private:
  static constexpr uint32_t kWordBits = 8 * kWordBytes;

  uint32_t Word() {
    uint32_t word = 0;
    for (uint32_t i = 0; i < kWordBytes; ++i) {
      if (fNext + i < fBytes.size()) word |= uint32_t{fBytes[fNext + i]} << (8 * i);
    }
    fNext += kWordBytes;
    return word;
  }

  std::span<const uint8_t> fBytes;
  size_t fNext = 0;  ///< The index of the first byte not yet in fBits; may pass the end.
  uint64_t fBits = 0;
  uint32_t fCount = 0;
};

/// Bits from the least significant on, out of big-endian 16-bit words: each word is put above the bits still held.
class LowFirstWordBitReader {
 public:
  explicit LowFirstWordBitReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  /// Takes 0 to 32 bits.
  uint32_t Get(uint32_t count) {
    while (fCount < count) {
      fBits |= uint64_t{Byte(fNext) << 8 | Byte(fNext + 1)} << fCount;
      fNext += 2;
      fCount += 16;
    }
    const auto value = static_cast<uint32_t>(fBits & ((uint64_t{1} << count) - 1));
    fBits >>= count;
    fCount -= count;
    return value;
  }

  /// Of the next bit to be taken, counted from the start of the bytes.
  size_t BitPosition() const { return fNext * 8 - fCount; }
  /// Whether more bits have been taken than the bytes hold.
  bool Overrun() const { return BitPosition() > fBytes.size() * 8; }

 private:
  uint32_t Byte(size_t index) const { return index < fBytes.size() ? fBytes[index] : 0; }

  std::span<const uint8_t> fBytes;
  size_t fNext = 0;
  uint64_t fBits = 0;
  uint32_t fCount = 0;
};
