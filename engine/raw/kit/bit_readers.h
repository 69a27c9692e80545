#pragma once

// The bit orders of the raw files. Bytes in order, each from its most significant bit, are read by the foundation's
// BitReader; the readers here take their bits out of words, or out of Panasonic's rotated blocks. Like it, each reads
// only the bytes that it is given: beyond their end it supplies zero bits, and Overrun tells whether it has handed any
// of them out, so that a decoder decides where data that end too soon become an error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/streams/bit_reader.h"

namespace bit_order {

/// The word of `kBytes` bytes at `at`, the first byte the least significant; bytes beyond the end are zero.
template <uint32_t kBytes>
uint32_t LittleWord(std::span<const uint8_t> bytes, size_t at) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < kBytes; ++i) {
    if (at + i < bytes.size()) word |= uint32_t{bytes[at + i]} << (8 * i);
  }
  return word;
}

/// Little-endian words of 2 or 4 bytes, each from its most significant bit.
template <uint32_t kBytes>
struct HighFirstLittleWords {
  static_assert(kBytes == 2 || kBytes == 4);
  static constexpr uint32_t kWordBytes = kBytes;
  static constexpr bool kHighFirst = true;
  static uint32_t Word(std::span<const uint8_t> bytes, size_t at) { return LittleWord<kBytes>(bytes, at); }
};

/// Little-endian words, each from its least significant bit: the bytes as one little-endian number, read upwards.
struct LowFirstLittleWords {
  static constexpr uint32_t kWordBytes = 4;
  static constexpr bool kHighFirst = false;
  static uint32_t Word(std::span<const uint8_t> bytes, size_t at) { return LittleWord<4>(bytes, at); }
};

/// Big-endian 16-bit words, each from its least significant bit.
struct LowFirstBigWords16 {
  static constexpr uint32_t kWordBytes = 2;
  static constexpr bool kHighFirst = false;
  static uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
    const uint32_t word = LittleWord<2>(bytes, at);
    return (word & 0xFF) << 8 | word >> 8;
  }
};

/// The bytes from the last to the first, each from its most significant bit: the bytes as one little-endian number,
/// read downwards.
struct HighFirstFromTheEnd {
  static constexpr uint32_t kWordBytes = 1;
  static constexpr bool kHighFirst = true;
  static uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
    return at < bytes.size() ? bytes[bytes.size() - 1 - at] : 0;
  }
};

}  // namespace bit_order

/// Bits out of words in the order that `Order` gives: its word size, how a word is made of the bytes, and whether a
/// word's bits are handed out from the most significant or the least. A value taken is made of its bits in the order
/// in which they are handed out, the first the most significant for high-first orders and the least for low-first.
template <typename Order>
class WordBitReader {
 public:
  explicit WordBitReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  /// Starts again from a byte position, which may lie beyond the bytes.
  void Seek(size_t position) {
    fNext = position;
    fBits = 0;
    fCount = 0;
  }

  /// The next 0 to 32 bits, without taking them.
  uint32_t Peek(uint32_t count) {
    Fill();
    if constexpr (Order::kHighFirst) return uint32_t(fBits >> 1 >> (63 - count));
    return uint32_t(fBits & ((uint64_t{1} << count) - 1));
  }

  /// Drops 0 to 32 bits.
  void Skip(uint32_t count) {
    Fill();
    if constexpr (Order::kHighFirst) {
      fBits <<= count;
    } else {
      fBits >>= count;
    }
    fCount -= count;
  }

  /// Takes 0 to 32 bits.
  uint32_t Get(uint32_t count) {
    const uint32_t value = Peek(count);
    Skip(count);
    return value;
  }

  /// Of the next bit to be taken, counted from the start of the bytes.
  size_t BitPosition() const { return fNext * 8 - fCount; }
  /// Whether more bits have been taken than the bytes hold. Of a last word that they hold in part, the bits beyond
  /// them are those of its missing bytes, so in a high-first order of little-endian words the first taken of it may
  /// be zeros that count as held.
  bool Overrun() const { return BitPosition() > fBytes.size() * 8; }

 private:
  static constexpr uint32_t kWordBits = 8 * Order::kWordBytes;

  void Fill() {
    while (fCount <= 64 - kWordBits) {
      const uint64_t word = Order::Word(fBytes, fNext);
      if constexpr (Order::kHighFirst) {
        fBits |= word << (64 - kWordBits - fCount);
      } else {
        fBits |= word << fCount;
      }
      fNext += Order::kWordBytes;
      fCount += kWordBits;
    }
  }

  std::span<const uint8_t> fBytes;
  size_t fNext = 0;  ///< The index of the first byte not yet in fBits; may pass the end.
  uint64_t fBits = 0;
  uint32_t fCount = 0;
};

/// Bits from the most significant on, out of little-endian words of `kWordBytes` bytes, 2 or 4.
template <uint32_t kWordBytes>
using LittleWordBitReader = WordBitReader<bit_order::HighFirstLittleWords<kWordBytes>>;

/// Bits from the least significant on, out of big-endian 16-bit words: each word is put above the bits still held.
using LowFirstWordBitReader = WordBitReader<bit_order::LowFirstBigWords16>;

/// Bits from the least significant on, out of little-endian bytes.
using LowFirstByteBitReader = WordBitReader<bit_order::LowFirstLittleWords>;

/// Bits from the most significant on, out of the bytes from the last to the first.
using FromTheEndBitReader = WordBitReader<bit_order::HighFirstFromTheEnd>;

/// Panasonic's order. The data come in blocks of 16384 bytes, each holding a span of the data rotated by 8184 bytes:
/// its first 8184 bytes are the block's bytes 8200 on, and the rest its bytes 0 to 8199. A block's bits are counted
/// down from its end; a field of n bits below bit v is taken from the 16-bit little-endian word at byte
/// (v / 8) XOR 0x3FF0 of the block, so that fields of whole bytes walk each 16-byte chunk of it from its last byte to
/// its first, chunk after chunk. A block that the bytes hold only in part is read as far as they go, with zeros
/// beyond; Overrun then tells of it.
class RotatedBlockBitReader {
 public:
  static constexpr uint32_t kBlockBytes = 16384;
  static constexpr uint32_t kChunkBytes = 16;

  explicit RotatedBlockBitReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  /// The next 1 to 16 bits.
  uint32_t Take(uint32_t count) {
    if (fPosition == 0) Refill();
    fPosition = (fPosition - count) & kBitMask;
    const uint32_t byte = (fPosition >> 3) ^ kChunkOrder;
    const uint32_t word = fBlock[byte] | uint32_t{fBlock[byte + 1]} << 8;
    return (word >> (fPosition & 7)) & ((1u << count) - 1);
  }

  /// The next sixteen bytes of the block, in block order.
  std::span<const uint8_t, kChunkBytes> TakeChunk() {
    if (fPosition == 0) Refill();
    fPosition = (fPosition - kChunkBytes * 8) & kBitMask;
    return std::span<const uint8_t, kChunkBytes>(&fBlock[((fPosition >> 3) ^ kChunkOrder) & ~(kChunkBytes - 1)],
                                                 kChunkBytes);
  }

  /// Whether a block has been needed that the bytes do not hold whole.
  bool Overrun() const { return fOverrun; }

 private:
  static constexpr uint32_t kRotation = 8184;
  static constexpr uint32_t kBitMask = kBlockBytes * 8 - 1;
  static constexpr uint32_t kChunkOrder = 0x3FF0;

  void Refill();

  std::span<const uint8_t> fBytes;
  size_t fNext = 0;                               ///< Of the next block's first byte.
  std::array<uint8_t, kBlockBytes + 2> fBlock{};  ///< Two spare bytes that stay zero.
  uint32_t fPosition = 0;                         ///< Of the bits, counted down.
  bool fOverrun = false;
};
