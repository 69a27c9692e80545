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
/// in registers; JPEGOutputByteStream provides the room.
class BitWriter {
 public:
  /// `bits` must fit in `count` bits, at most 32.
  void Put(uint32_t bits, uint32_t count) {
    fBits = fBits << count | bits;
    fCount += count;
    if (fCount < 32) return;
    fCount -= 32;
    PutWord(uint32_t(fBits >> fCount));
  }

 private:
  friend class JPEGOutputByteStream;

  void PutByte(uint8_t byte) {
    *fNext++ = byte;
    if (byte == 0xFF) *fNext++ = 0;
  }

  void PutWord(uint32_t word) {
    const bool mayHoldFF = word & 0x80808080 & ~(word + 0x01010101);
    if (mayHoldFF) [[unlikely]] {
      for (int shift = 24; shift >= 0; shift -= 8) PutByte(uint8_t(word >> shift));
      return;
    }
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    std::memcpy(fNext, &word, sizeof word);
    fNext += sizeof word;
  }

  uint8_t* fNext = nullptr;
  uint64_t fBits = 0;
  uint32_t fCount = 0;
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
