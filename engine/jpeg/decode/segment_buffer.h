#pragma once

#include <cstdint>
#include <span>

#include "jpeg/common/memory.h"

namespace ZQJPEG::Impl {

class JPEGStreamReader;

/// Entropy-coded bytes with the stuffing removed, so that the Huffman loops need test for neither 0xFF nor the end.
class JPEGSegmentBuffer {
 public:
  /// More than the largest MCU can take. So many bytes can be read beyond Size(); whoever does must fail afterwards.
  static constexpr size_t kSlack = 4096;

  const uint8_t* Data() const { return fBytes.data(); }
  size_t Size() const { return fSize; }
  /// The bytes and the slack after them.
  std::span<const uint8_t> Readable() const { return {fBytes.data(), fSize + kSlack}; }

  /// Appends bytes until a marker, which stays unread, or the end of the stream: then returns true. Returns false
  /// when it stops because it holds `enough`.
  bool Extract(JPEGStreamReader& source, size_t enough = SIZE_MAX);

  /// Drops the first `count` bytes.
  void Discard(size_t count);

 private:
  void Append(const uint8_t* bytes, size_t count);

  Buffer<uint8_t> fBytes = Buffer<uint8_t>(kSlack, 0);
  size_t fSize = 0;
};

}  // namespace ZQJPEG::Impl
