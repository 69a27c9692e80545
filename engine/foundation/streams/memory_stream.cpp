/*
 * Stores a stream's bytes in equal pages that are added as it grows and kept when it shrinks. The
 * base class buffers in front of them, so written bytes reach the pages only at a flush or when
 * its buffer gives way. Reads, writes, zero filling and copying share one walk that splits a range
 * at page edges.
 */
#include "foundation/streams/memory_stream.h"

#include <algorithm>

#include "foundation/core/errors.h"

dng_memory_stream::dng_memory_stream(dng_memory_allocator& allocator, dng_abort_sniffer* sniffer, uint32_t pageSize)
    : dng_stream(sniffer), fAllocator(allocator), fPageSize(pageSize) {
  Require(pageSize > 0);
}

template <class Visitor>
void dng_memory_stream::ForEachPiece(uint64_t offset, uint64_t count, Visitor visit) {
  // With pages of 65536, 1000 bytes from 65000 are visited as 536 and then 464. The pages must
  // already exist.
  while (count > 0) {
    const auto restOfPage = fPages[offset / fPageSize]->Span().subspan(offset % fPageSize);
    const auto piece = restOfPage.first(std::min(count, restOfPage.size()));
    visit(piece);
    offset += piece.size();
    count -= piece.size();
  }
}

void dng_memory_stream::ReservePages(uint64_t length) {
  // Checked before allocating, so refused growth changes nothing.
  if (fLengthLimit != 0 && length > fLengthLimit) {
    ThrowDngError(kErrorEndOfFile, "A stream in memory would grow past its limit");
  }
  while (fPages.size() * fPageSize < length) fPages.push_back(fAllocator.Allocate(fPageSize));
}

void dng_memory_stream::DoSetLength(uint64_t length) {
  ReservePages(length);
  // A page kept after shrinking still holds its old bytes, so the regained range is cleared.
  if (length > fStoredLength) {
    ForEachPiece(fStoredLength, length - fStoredLength, [](std::span<uint8_t> piece) { std::ranges::fill(piece, 0); });
  }
  fStoredLength = length;
}

void dng_memory_stream::DoRead(std::span<uint8_t> bytes, uint64_t offset) {
  if (offset + bytes.size() > fStoredLength) ThrowDngError(kErrorEndOfFile);
  ForEachPiece(offset, bytes.size(), [&](std::span<uint8_t> piece) {
    std::memcpy(bytes.data(), piece.data(), piece.size());
    bytes = bytes.subspan(piece.size());
  });
}

void dng_memory_stream::DoWrite(std::span<const uint8_t> bytes, uint64_t offset) {
  const uint64_t end = offset + bytes.size();
  ReservePages(end);
  // Writing at 300 when 100 bytes are stored first zeroes 100 to 299.
  if (offset > fStoredLength) DoSetLength(offset);
  ForEachPiece(offset, bytes.size(), [&](std::span<uint8_t> piece) {
    std::memcpy(piece.data(), bytes.data(), piece.size());
    bytes = bytes.subspan(piece.size());
  });
  fStoredLength = std::max(fStoredLength, end);
}

void dng_memory_stream::CopyToStream(dng_stream& destination, uint64_t count) {
  // The pages are read directly below, past the buffer, so waiting bytes must reach them first.
  Flush();
  RequireBytesLeft(count);
  ForEachPiece(Position(), count, [&](std::span<uint8_t> piece) { destination.Put(piece); });
  Skip(count);
}
