#pragma once

#include <cstdint>
#include <span>

#include "jpeg/common/memory.h"

namespace ZQJPEG::Impl {

/// Reads the caller's stream, asking for no more than the next bytes that are needed. Every read is checked: the end
/// of the stream raises eZQJPEGErrorReadFailed.
class JPEGStreamReader : public JPEGAllocator {
 public:
  explicit JPEGStreamReader(const ZQJPEGReader& reader) : JPEGStreamReader(reader, kLookAhead) {}
  virtual ~JPEGStreamReader() = default;

  /// Tries to have `count` bytes, at most two, in the window.
  bool Fill(uint32_t count);
  /// The bytes that have been read from the caller and not consumed.
  std::span<const uint8_t> Window() const { return std::span(fBuffer).subspan(fPosition, Available()); }
  uint32_t Available() const { return fEnd - fPosition; }
  void Consume(size_t count) { fPosition += uint32_t(count); }

  uint8_t ReadByte();
  uint16_t ReadWord();
  void ReadBytes(std::span<uint8_t> target);
  void SkipBytes(uint32_t count);

  /// Consumes the next marker, and any stray bytes before it, and returns its code.
  uint8_t ReadMarker();

 protected:
  JPEGStreamReader(const ZQJPEGReader& reader, uint32_t capacity) : fReader(reader), fBuffer(capacity) {}

 private:
  static constexpr uint32_t kLookAhead = 2;

  /// Returns how much the caller delivered; 0 at the end of the stream.
  uint32_t ReadSome(std::span<uint8_t> target);

  ZQJPEGReader fReader;
  Buffer<uint8_t> fBuffer;
  uint32_t fPosition = 0;
  uint32_t fEnd = 0;
};

/// A reader that reads ahead.
class JPEGStreamReaderCache final : public JPEGStreamReader {
 public:
  explicit JPEGStreamReaderCache(const ZQJPEGReader& reader) : JPEGStreamReader(reader, kCapacity) {}

 private:
  static constexpr uint32_t kCapacity = 4096;
};

}  // namespace ZQJPEG::Impl
