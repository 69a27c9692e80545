#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "jpeg/common/memory.h"

namespace ZQJPEG::Impl {

/// Gathers bytes for the caller's writer; without a writer it only counts them.
class JPEGOutputStream {
 public:
  JPEGOutputStream() = default;
  explicit JPEGOutputStream(const ZQJPEGWriter& writer) : fWriter(writer), fBuffer(kCapacity) {}

  void WriteBytes(std::span<const uint8_t> bytes);
  void WriteByte(uint8_t byte) { WriteBytes({&byte, 1}); }
  void WriteWord(uint32_t word);
  void WriteMarker(uint8_t marker);
  /// The marker and the length field of a segment.
  void BeginSegment(uint8_t marker, size_t payloadLength);

  void Flush();
  /// Flushes, and tells the writer that the stream is complete.
  void Finish();

  uint64_t Length() const { return fLength; }

 private:
  static constexpr size_t kCapacity = 65536;

  void Deliver(std::span<const uint8_t> bytes) const;

  ZQJPEGWriter fWriter{};
  Buffer<uint8_t> fBuffer;
  size_t fFill = 0;
  uint64_t fLength = 0;
};

/// Packs bits, most significant first, into memory with a zero byte after each 0xFF. Small enough for a coder to hold
/// in registers; JPEGOutputByteStream provides the room. Eight bytes go to memory at a time.
class BitWriter {
 public:
  static constexpr uint32_t kLongestPut = 56;

  /// `bits` must fit in `count` bits, at most kLongestPut.
  void Put(uint64_t bits, uint32_t count) {
    if (count < fFree) {
      fFree -= count;
      fBits = fBits << count | bits;
      return;
    }
    // Bits above the pending ones are left over from earlier words and shift out unseen.
    const uint32_t rest = count - fFree;
    PutWord(fBits << fFree | bits >> rest);
    fBits = bits;
    fFree = 64 - rest;
  }

 private:
  friend class JPEGOutputByteStream;

  uint32_t Pending() const { return 64 - fFree; }

  void PutByte(uint8_t byte) {
    *fNext++ = byte;
    if (byte == 0xFF) *fNext++ = 0;
  }

  void PutWord(uint64_t word) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    constexpr uint64_t kLowBits = 0x0101010101010101;
    const bool mayHoldFF = word & kHighBits & ~(word + kLowBits);
    if (mayHoldFF) [[unlikely]] {
      for (int shift = 56; shift >= 0; shift -= 8) PutByte(uint8_t(word >> shift));
      return;
    }
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(fNext, &word, sizeof word);
    fNext += sizeof word;
  }

  uint8_t* fNext = nullptr;
  uint64_t fBits = 0;
  uint32_t fFree = 64;  ///< Room left in fBits.
};

/// Entropy-coded bytes on their way to the output stream.
class JPEGOutputByteStream {
 public:
  /// Enough for any one block, stuffing included.
  static constexpr size_t kBlockRoom = 1024;

  JPEGOutputByteStream();
  JPEGOutputByteStream(JPEGOutputByteStream&&) = default;

  /// The writer, with room for `room` more bytes.
  BitWriter& Reserve(size_t room = kBlockRoom) {
    if (Size() + room > fBytes.size()) [[unlikely]]
      Grow(room);
    return fWriter;
  }

  /// Pads the last byte with ones.
  void AlignToByte();
  /// Ends the restart interval that has the index `interval`.
  void WriteRestartMarker(uint32_t interval);
  /// The complete bytes that have not been handed over.
  std::span<const uint8_t> Bytes() const { return {fBytes.data(), Size()}; }
  /// Hands over the complete bytes.
  void DrainTo(JPEGOutputStream& stream);

 private:
  size_t Size() const { return size_t(fWriter.fNext - fBytes.data()); }
  void Grow(size_t room);

  Buffer<uint8_t> fBytes;
  BitWriter fWriter;
  // Tasks write to neighbouring streams at once, and must not share a cache line.
  [[maybe_unused]] std::byte fSeparation[64];
};

}  // namespace ZQJPEG::Impl
