/*
 * Serves the caller's stream through a window between fPosition and fEnd. Fill tops that window up
 * for the byte, word and marker reads, while ReadBytes and SkipBytes use up what is cached and
 * then turn to the caller directly.
 */
#include "jpeg/decode/stream_reader.h"

#include <algorithm>
#include <cstring>

#include "jpeg/common/error.h"
#include "jpeg/common/format.h"

namespace ZQJPEG::Impl {

uint32_t JPEGStreamReader::ReadSome(std::span<uint8_t> target) {
  uint32_t delivered = 0;
  // A reader may report its last, short read as a failure; the bytes it did deliver still count.
  fReader.read(fReader.context, target.data(), uint32_t(target.size()), &delivered);
  // The clamp keeps fEnd within the buffer even if the callback reports more than was asked for.
  return std::min(delivered, uint32_t(target.size()));
}

bool JPEGStreamReader::Fill(uint32_t count) {
  if (Available() >= count) return true;
  std::memmove(fBuffer.data(), Window().data(), Available());
  fEnd = Available();
  fPosition = 0;
  // The two-byte buffer asks only for what is missing, a larger one for all its free room.
  const size_t wanted = fBuffer.size() > kLookAhead ? fBuffer.size() : count;
  while (fEnd < count) {
    const uint32_t delivered = ReadSome(std::span(fBuffer).subspan(fEnd, wanted - fEnd));
    // Bytes that did arrive stay in the window, so a failed Fill(2) can leave one available.
    if (delivered == 0) return false;
    fEnd += delivered;
  }
  return true;
}

uint8_t JPEGStreamReader::ReadByte() {
  Require(Fill(1), eZQJPEGErrorReadFailed);
  return fBuffer[fPosition++];
}

uint16_t JPEGStreamReader::ReadWord() {
  const uint8_t high = ReadByte();
  // The high byte is read in a statement of its own because the operands of | have no fixed order
  // of evaluation.
  return uint16_t(high << 8 | ReadByte());
}

void JPEGStreamReader::ReadBytes(std::span<uint8_t> target) {
  const size_t cached = std::min<size_t>(Available(), target.size());
  std::ranges::copy(Window().first(cached), target.begin());
  Consume(cached);
  for (target = target.subspan(cached); !target.empty();) {
    const uint32_t delivered = ReadSome(target);
    Require(delivered > 0, eZQJPEGErrorReadFailed);
    target = target.subspan(delivered);
  }
}

void JPEGStreamReader::SkipBytes(uint32_t count) {
  const uint32_t cached = std::min(Available(), count);
  Consume(cached);
  if (count > cached) Require(fReader.skip && fReader.skip(fReader.context, count - cached), eZQJPEGErrorSkipFailed);
}

uint8_t JPEGStreamReader::ReadMarker() {
  for (uint8_t previous = 0;;) {
    const uint8_t byte = ReadByte();
    // In FF 00 FF FF D9, the stuffed pair and the fill byte are passed over and D9 is returned.
    if (previous == kMarkerPrefix && byte != 0 && byte != kMarkerPrefix) return byte;
    previous = byte;
  }
}

}  // namespace ZQJPEG::Impl
