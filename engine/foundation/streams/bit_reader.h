#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

/// Reads bits, most significant first, from bytes that it never reads past: beyond their end it supplies zero bits,
/// and Overrun tells whether it has handed any of them out, so that a decoder can refuse data that ends too soon.
/// Huffman decoding peeks at the ready bits and skips the code's length (see HuffmanDecodeTable).
class BitReader {
 public:
  /// Starts `bitPosition` bits into `bytes`, which may lie beyond them.
  explicit BitReader(std::span<const uint8_t> bytes, size_t bitPosition = 0)
      : fBytes(bytes.data()),
        fSize(bytes.size()),
        fLastWordStart(static_cast<ptrdiff_t>(bytes.size()) - static_cast<ptrdiff_t>(sizeof(uint64_t))),
        fNext(bitPosition / 8) {
    Refill();
    Skip(bitPosition % 8);
  }

  /// Makes at least 56 bits ready.
  void Refill() {
    uint64_t word = 0;
    if (static_cast<ptrdiff_t>(fNext) <= fLastWordStart) [[likely]] {
      std::memcpy(&word, fBytes + fNext, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      word = WordNearEnd();
    }
    fBits |= word >> fCount;
    fNext += (63 - fCount) / 8;
    fCount |= 56;
  }

  /// The ready bits, from the top down.
  uint64_t Peek() const { return fBits; }

  /// Drops ready bits.
  void Skip(uint32_t count) {
    fBits <<= count;
    fCount -= count;
  }

  /// Takes 0 to 32 ready bits.
  uint32_t Take(uint32_t count) {
    const auto value = uint32_t(fBits >> 1 >> (63 - count));
    Skip(count);
    return value;
  }

  /// Refills, then takes 0 to 32 bits.
  uint32_t Get(uint32_t count) {
    Refill();
    return Take(count);
  }

  /// Of the next bit to be taken, from the start of the bytes.
  size_t BitPosition() const { return fNext * 8 - fCount; }
  /// Whether bits beyond the end of the bytes have been taken.
  bool Overrun() const { return BitPosition() > fSize * 8; }

 private:
  uint64_t WordNearEnd() const {
    uint64_t word = 0;
    for (size_t i = 0; i < sizeof word; ++i) {
      word = word << 8 | (fNext + i < fSize ? fBytes[fNext + i] : 0);
    }
    return word;
  }

  const uint8_t* fBytes;
  size_t fSize;
  ptrdiff_t fLastWordStart;  ///< Where the last whole word that the bytes hold begins; negative for none.
  size_t fNext;              ///< The index of the first byte not yet in fBits; may pass the end.
  uint64_t fBits = 0;
  uint32_t fCount = 0;
};
