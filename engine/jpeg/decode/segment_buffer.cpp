/*
 * Gathers entropy-coded bytes from the stream reader in one contiguous buffer, undoing byte
 * stuffing on the way and keeping kSlack allocated bytes beyond the size.
 */
#include "jpeg/decode/segment_buffer.h"

#include <cstring>
#include <span>

#include "jpeg/common/format.h"
#include "jpeg/decode/stream_reader.h"

namespace ZQJPEG::Impl {

void JPEGSegmentBuffer::Append(const uint8_t* bytes, size_t count) {
  // Growing to twice the need keeps repeated small appends from reallocating each time.
  if (fSize + count + kSlack > fBytes.size()) fBytes.resize(2 * (fSize + count + kSlack), 0);
  std::memcpy(&fBytes[fSize], bytes, count);
  fSize += count;
}

bool JPEGSegmentBuffer::Extract(JPEGStreamReader& source, size_t enough) {
  while (fSize < enough) {
    if (!source.Fill(1)) return true;
    const std::span<const uint8_t> window = source.Window();
    const auto* prefix = static_cast<const uint8_t*>(std::memchr(window.data(), kMarkerPrefix, window.size()));
    const size_t plainCount = prefix ? size_t(prefix - window.data()) : window.size();
    Append(window.data(), plainCount);
    source.Consume(plainCount);
    if (!prefix) continue;

    if (!source.Fill(2)) return true;
    const uint8_t next = source.Window()[1];
    if (next == 0) {
      // The pair 0xFF 0x00 stands for a data byte of 0xFF, so the first byte is kept and both are
      // consumed.
      Append(source.Window().data(), 1);
      source.Consume(2);
    } else if (next == kMarkerPrefix) {
      source.Consume(1);  // A fill byte.
    } else {
      return true;
    }
  }
  return false;
}

void JPEGSegmentBuffer::Discard(size_t count) {
  fSize -= count;
  // The ranges may overlap, hence memmove.
  std::memmove(fBytes.data(), &fBytes[count], fSize);
}

}  // namespace ZQJPEG::Impl
