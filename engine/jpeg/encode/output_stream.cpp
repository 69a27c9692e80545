/*
 * Moves bytes to the caller's writer in two stages. Entropy-coded bits collect in the growing
 * memory of a JPEGOutputByteStream, and DrainTo passes its complete bytes to the JPEGOutputStream,
 * which buffers them together with the headers. Bits still pending in the BitWriter are not
 * drained, so AlignToByte has to come first at the end of a scan.
 */
#include "jpeg/encode/output_stream.h"

#include <algorithm>

#include "jpeg/common/error.h"
#include "jpeg/common/format.h"

namespace ZQJPEG::Impl {

void JPEGOutputStream::Deliver(std::span<const uint8_t> bytes) const {
  Require(fWriter.write(fWriter.context, bytes.data(), uint32_t(bytes.size()), 0), eZQJPEGErrorWriteFailed);
}

void JPEGOutputStream::WriteBytes(std::span<const uint8_t> bytes) {
  fLength += bytes.size();
  if (!fWriter.write) return;
  // Flushing first keeps the order when an oversized piece bypasses the buffer.
  if (fFill + bytes.size() > kCapacity) Flush();
  if (bytes.size() > kCapacity) return Deliver(bytes);
  std::ranges::copy(bytes, fBuffer.data() + fFill);
  fFill += bytes.size();
}

void JPEGOutputStream::WriteWord(uint32_t word) { WriteBytes(std::array{uint8_t(word >> 8), uint8_t(word)}); }

void JPEGOutputStream::WriteMarker(uint8_t marker) { WriteWord(kMarkerPrefix << 8 | marker); }

void JPEGOutputStream::BeginSegment(uint8_t marker, size_t payloadLength) {
  WriteMarker(marker);
  WriteWord(uint32_t(payloadLength + sizeof(uint16_t)));
}

void JPEGOutputStream::Flush() {
  if (fFill > 0) Deliver({fBuffer.data(), fFill});
  fFill = 0;
}

void JPEGOutputStream::Finish() {
  Flush();
  if (fWriter.done) fWriter.done(fWriter.context);
}

JPEGOutputByteStream::JPEGOutputByteStream() : fBytes(32 * kBlockRoom) { fWriter.fNext = fBytes.data(); }

void JPEGOutputByteStream::Grow(size_t room) {
  // Size() is computed from fNext, so it is read before the resize can move the memory.
  const size_t size = Size();
  fBytes.resize(2 * (size + room));
  fWriter.fNext = &fBytes[size];
}

void JPEGOutputByteStream::AlignToByte() {
  BitWriter& writer = Reserve();
  // Unsigned wrap-around gives the distance to the next byte: 13 pending bits need 3. With 57 to
  // 63 pending, the padding completes the word, Put stores it, and the loop below finds nothing
  // left.
  const uint32_t padding = -writer.Pending() % 8;
  writer.Put((1u << padding) - 1, padding);
  for (uint32_t pending = writer.Pending(); pending > 0; pending -= 8) {
    writer.PutByte(uint8_t(writer.fBits >> (pending - 8)));
  }
  writer.fFree = 64;
}

void JPEGOutputByteStream::WriteRestartMarker(uint32_t interval) {
  AlignToByte();
  *fWriter.fNext++ = kMarkerPrefix;
  *fWriter.fNext++ = uint8_t(kMarkerRST0 + interval % kRestartCycle);
}

void JPEGOutputByteStream::DrainTo(JPEGOutputStream& stream) {
  stream.WriteBytes({fBytes.data(), Size()});
  fWriter.fNext = fBytes.data();
}

}  // namespace ZQJPEG::Impl
