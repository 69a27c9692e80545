/*
 * Puts one buffer between callers and a storage that subclasses supply, and uses it for reading or
 * for writing, never both at once. The inline Get and Put serve what the buffer can hold; the rest
 * comes here, where the buffer is flushed, refilled or bypassed through DoRead and DoWrite. A
 * nonzero fWriteLimit marks bytes that still wait for the storage, so they are flushed before the
 * storage is read or resized. A view of memory is a buffer that is full from the start and has no
 * block. Sub-streams are either such views or forward their reads to the parent.
 */
#include "foundation/streams/stream.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/abort_sniffer.h"

namespace {

// Bounds the buffer that a read hint asks for, so that a long run is read in several pieces.
constexpr uint64_t kLargestHintedBuffer = 1 << 20;

uint64_t BlockStart(uint64_t position) { return RoundDownToMultiple(position, dng_stream::kBlockSize); }

}  // namespace

dng_stream::dng_stream(std::span<const uint8_t> bytes, uint64_t offsetInOriginalFile)
    : fBuffer(bytes.data()),
      fBufferFill(bytes.size()),
      fLengthKnown(true),
      fBufferSize(SaturateTo<uint32_t>(bytes.size())),
      fLength(bytes.size()),
      fOffsetInOriginalFile(offsetInOriginalFile) {}

// The block is allocated with fBufferSize, which is declared before fBlock and so is already set.
dng_stream::dng_stream(dng_abort_sniffer* sniffer, uint32_t bufferSize, uint64_t offsetInOriginalFile)
    : fBufferSize(std::max(bufferSize, kSmallBufferSize)),
      fOffsetInOriginalFile(offsetInOriginalFile),
      fBlock(DefaultAllocator().Allocate(fBufferSize)),
      fSniffer(sniffer) {
  fBuffer = fBlock->Buffer();
}

dng_stream::~dng_stream() = default;

uint64_t dng_stream::DoGetLength() { ThrowProgramError("The stream has no length"); }

void dng_stream::DoRead(std::span<uint8_t>, uint64_t) { ThrowProgramError("The stream cannot be read"); }

void dng_stream::DoReadConcurrently(std::span<uint8_t>, uint64_t) const {
  ThrowProgramError("The stream cannot be read from several threads");
}

void dng_stream::DoSetLength(uint64_t) { ThrowProgramError("The stream cannot be resized"); }

void dng_stream::DoWrite(std::span<const uint8_t>, uint64_t) { ThrowProgramError("The stream cannot be written"); }

// Asked of the storage once; from then on writes and SetLength keep fLength up to date.
void dng_stream::FetchLength() {
  fLength = DoGetLength();
  fLengthKnown = true;
}

void dng_stream::SniffForAbort() { dng_abort_sniffer::SniffForAbort(fSniffer); }

// Bytes not yet flushed are lost here, so callers flush first or make sure that none are waiting.
void dng_stream::DiscardBuffer() {
  fBufferFill = 0;
  fWriteLimit = 0;
}

void dng_stream::SetLength(uint64_t length) {
  Flush();
  if (length == Length()) return;
  DoSetLength(length);
  fLength = length;
  // The buffer may hold bytes beyond the new end.
  DiscardBuffer();
}

void dng_stream::SetReadPosition(uint64_t position) {
  if (position > Length() || position < fFirstPosition) ThrowDngError(kErrorEndOfFile);
  fPosition = position;
}

void dng_stream::Skip(uint64_t count) {
  RequireBytesLeft(count);
  fPosition += count;
}

void dng_stream::RequireBytesLeft(uint64_t count, uint64_t elementSize) {
  // A product that overflows counts as too long: 2^61 elements of 8 bytes would otherwise wrap to
  // 0 and pass.
  const auto size = SafeUnsignedMultChecked<uint64_t>(count, elementSize);
  if (!size || *size > BytesLeft()) ThrowDngError(kErrorEndOfFile);
}

void dng_stream::SetBufferSize(dng_memory_allocator& allocator, uint32_t size) {
  // A buffer that already holds the whole stream is kept, since replacing it would only force the
  // bytes to be read again.
  const bool holdsEverything = fLengthKnown && fBufferStart == 0 && fBufferFill == fLength;
  if (size == fBufferSize || size < kSmallBufferSize || fWriteLimit > 0 || holdsEverything) return;
  try {
    // If this throws, nothing has been assigned yet, and the old block stays in use with its
    // contents.
    fBlock = allocator.Allocate(size);
  } catch (const std::exception&) {
    return;
  }
  fBuffer = fBlock->Buffer();
  fBufferSize = size;
  DiscardBuffer();
}

void dng_stream::FillBuffer() {
  // Emptied first, so that a DoRead that fails half way leaves no bytes marked as valid.
  DiscardBuffer();
  fBufferStart = BlockStart(fPosition);
  // At position 5000 of a 10000-byte stream, an 8192-byte buffer starts at 4096 and takes the
  // remaining 5904 bytes.
  const auto bytes = fBlock->Span().first(std::min<uint64_t>(fBufferSize, Length() - fBufferStart));
  SniffForAbort();
  DoRead(bytes, fBufferStart);
  fBufferFill = bytes.size();
}

void dng_stream::GetFromStorage(std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    // A position before the buffer wraps to a huge unsigned offset and fails this test too. Bytes
    // copied here stay taken even if a later step raises.
    if (const uint64_t offset = fPosition - fBufferStart; offset < fBufferFill) {
      const size_t count = std::min(bytes.size(), fBufferFill - offset);
      std::memcpy(bytes.data(), fBuffer + offset, count);
      fPosition += count;
      bytes = bytes.subspan(count);
      continue;
    }

    Flush();
    // A request larger than the buffer goes straight to the caller's memory. With 1000 of 20000
    // bytes buffered, the other 19000 arrive in one read.
    if (bytes.size() > fBufferSize) {
      RequireBytesLeft(bytes.size());
      SniffForAbort();
      DoRead(bytes, fPosition);
      fPosition += bytes.size();
      return;
    }
    RequireBytesLeft(1);
    FillBuffer();
  }
}

void dng_stream::GetAt(uint64_t offset, std::span<uint8_t> bytes) {
  SetReadPosition(offset);
  const uint64_t inBuffer = offset - fBufferStart;
  if (IsView() || bytes.empty() || (inBuffer < fBufferFill && bytes.size() <= fBufferFill - inBuffer))
    return Get(bytes);

  // Bytes still to be written may lie among them.
  Flush();
  // Tested from the position set above, before the storage is touched; the position moves past the
  // bytes only once they are read.
  RequireBytesLeft(bytes.size());
  SniffForAbort();
  DoRead(bytes, offset);
  fPosition = offset + bytes.size();
}

// Waiting bytes rule this out for a storage, because a direct read would miss them.
bool dng_stream::ReadsConcurrently() const { return IsView() || (fWriteLimit == 0 && DoReadsConcurrently()); }

void dng_stream::GetConcurrently(uint64_t offset, std::span<uint8_t> bytes) const {
  // A const method cannot fetch the length, so it must have been asked for earlier.
  Require(ReadsConcurrently() && fLengthKnown, "The stream cannot be read from several threads");
  // Comparing offset with the length first keeps the subtraction from wrapping.
  if (offset < fFirstPosition || offset > fLength || bytes.size() > fLength - offset) ThrowDngError(kErrorEndOfFile);
  if (bytes.empty()) return;
  if (IsView()) {
    std::memcpy(bytes.data(), fBuffer + (offset - fBufferStart), bytes.size());
    return;
  }
  DoReadConcurrently(bytes, offset);
}

std::vector<uint8_t> dng_stream::GetBytes(uint64_t count) {
  RequireBytesLeft(count);
  std::vector<uint8_t> bytes(count);
  Get(bytes);
  return bytes;
}

std::string dng_stream::GetText(uint64_t count) {
  RequireBytesLeft(count);
  std::string text(count, '\0');
  Get(text.data(), count);
  return text;
}

std::string dng_stream::GetCString(uint32_t maxLength) {
  std::string text;
  while (const char c = GetValue<char>()) {
    // A limit of 4 keeps 3 characters. Longer text is still read to its zero byte, so the position
    // ends up after it.
    if (text.size() + 1 < maxLength) text += c;
  }
  return text;
}

std::span<const uint8_t> dng_stream::AllBytes(std::vector<uint8_t>& storage) {
  Flush();
  // A view's position stays put, whereas the copy below leaves the position at the end.
  if (IsView()) return {fBuffer, fBufferFill};
  storage = AsVector();
  return storage;
}

dng_sub_stream dng_stream::SubStream(uint64_t offset, uint64_t count) {
  const auto end = SafeAddChecked<uint64_t>(offset, count);
  if (!end || *end > Length() || offset < fFirstPosition) ThrowDngError(kErrorEndOfFile);
  // The stored offset is that of position 0, so a cut at 1000 in a stream that lies at 500 begins
  // at 1500.
  const uint64_t original = fOffsetInOriginalFile == kUnknownOffset ? kUnknownOffset : fOffsetInOriginalFile + offset;
  if (IsView()) return {*this, {fBuffer + (offset - fBufferStart), count}, 0, original};
  return {*this, offset, count, 0};
}

dng_sub_stream dng_stream::SubStream(uint64_t offset, uint64_t count, uint64_t elementSize) {
  const auto size = SafeUnsignedMultChecked<uint64_t>(count, elementSize);
  if (!size) ThrowDngError(kErrorEndOfFile);
  return SubStream(offset, *size);
}

dng_sub_stream dng_stream::TakeSubStream(uint64_t count) {
  const uint64_t offset = fPosition;
  RequireBytesLeft(count);
  fPosition += count;
  return SubStream(offset, count);
}

dng_sub_stream dng_stream::Window(uint64_t offset, uint64_t count) {
  const auto end = SafeAddChecked<uint64_t>(offset, count);
  if (!end || *end > Length() || offset < fFirstPosition) ThrowDngError(kErrorEndOfFile);
  // Positions are the parent's own, so the original offset passes through unchanged although
  // position 0 may not be readable.
  if (IsView()) return {*this, {fBuffer + (offset - fBufferStart), count}, offset, fOffsetInOriginalFile};
  return {*this, offset, count, offset};
}

dng_sub_stream::dng_sub_stream(const dng_stream& parent, std::span<const uint8_t> bytes, uint64_t first,
                               uint64_t offsetInOriginal)
    : dng_stream(bytes, offsetInOriginal), fCount(bytes.size()) {
  SetBigEndian(parent.BigEndian());
  SetSniffer(parent.Sniffer());
  // The base constructor numbered the bytes from 0. Position, buffer start and length must shift
  // together, or offsets into the buffer go wrong.
  fFirstPosition = first;
  fPosition = first;
  fBufferStart = first;
  fLength = first + bytes.size();
}

dng_sub_stream::dng_sub_stream(dng_stream& parent, uint64_t parentOffset, uint64_t count, uint64_t first)
    : dng_stream(parent.Sniffer(), kSmallBufferSize,
                 parent.OffsetInOriginalFile() == kUnknownOffset
                     ? kUnknownOffset
                     : parent.OffsetInOriginalFile() + parentOffset - first),
      fParent(&parent),
      fParentOffset(parentOffset),
      fCount(count) {
  SetBigEndian(parent.BigEndian());
  fFirstPosition = first;
  fPosition = first;
  fLength = first + count;
  // Known from the start, so concurrent reads need no earlier call to Length.
  fLengthKnown = true;
}

// A buffer starts on a block boundary, which may lie before the first position; those bytes are never handed out.
void dng_sub_stream::DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const {
  fParent->GetConcurrently(fParentOffset + (offset - fFirstPosition), bytes);
}

void dng_sub_stream::DoRead(std::span<uint8_t> bytes, uint64_t offset) {
  if (offset < fFirstPosition) {
    // In a window that begins at 5000, a buffer starting at 4096 gets 904 zeros before the
    // parent's bytes.
    const size_t before = std::min<uint64_t>(bytes.size(), fFirstPosition - offset);
    std::fill_n(bytes.begin(), before, 0);
    bytes = bytes.subspan(before);
    offset = fFirstPosition;
  }
  // Set before each read, so views of one parent can be read in turn although they share its
  // position.
  fParent->SetReadPosition(fParentOffset + (offset - fFirstPosition));
  fParent->Get(bytes);
}

std::unique_ptr<dng_memory_block> dng_stream::AsMemoryBlock(dng_memory_allocator& allocator) {
  Flush();
  // Checked before allocating; a window counts just its own bytes.
  Require(Length() - fFirstPosition <= UINT32_MAX, "The stream does not fit in a block");
  auto block = allocator.Allocate(Length() - fFirstPosition);
  SetReadPosition(fFirstPosition);
  Get(block->Span());
  return block;
}

std::vector<uint8_t> dng_stream::AsVector() {
  Flush();
  SetReadPosition(fFirstPosition);
  return GetBytes(Length() - fFirstPosition);
}

// Apart from a final flush, every transfer ends on a block boundary of the storage.
void dng_stream::PutToStorage(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  Require(!IsView(), "The stream cannot be written");
  // PutInBuffer extends fLength as it goes, which needs the true length to start from.
  if (!fLengthKnown) FetchLength();
  const auto end = SafeAdd<uint64_t>(fPosition, bytes.size());

  if (const uint64_t offset = fPosition - fBufferStart; offset < fWriteLimit && offset <= fBufferFill) {
    // Put has already handled whatever fits, so there are more bytes than this room and the buffer
    // is filled exactly to its limit.
    const size_t count = fWriteLimit - offset;
    PutInBuffer(bytes.data(), count);
    bytes = bytes.subspan(count);
  }
  Flush();
  // Flush leaves a read buffer alone, but its bytes may be about to go stale.
  DiscardBuffer();

  if (end > BlockStart(SafeAdd<uint64_t>(fPosition, fBufferSize))) {
    // Whole blocks skip the buffer. With 8192 bytes of buffer, 10000 bytes at 5000 write 7288
    // directly, up to 12288, and leave 2712 to be buffered.
    const size_t count = BlockStart(end) - fPosition;
    SniffForAbort();
    DoWrite(bytes.first(count), fPosition);
    fPosition += count;
    fLength = std::max(fLength, fPosition);
    bytes = bytes.subspan(count);
  }

  if (bytes.empty()) return;
  // Unlike a read buffer, this starts at the exact position, so nothing has to be read in first.
  // The limit makes it end on a block boundary: 7288 bytes from 5000.
  fBufferStart = fPosition;
  fWriteLimit = BlockStart(SafeAdd<uint64_t>(fPosition, fBufferSize)) - fPosition;
  PutInBuffer(bytes.data(), bytes.size());
}

void dng_stream::PutZeros(uint64_t count) {
  static constexpr uint8_t kZeros[kBlockSize] = {};
  // 10000 zeros go out as 4096, 4096 and 1808; a count of 0 reaches Put, which then does nothing.
  for (; count > kBlockSize; count -= kBlockSize) Put(kZeros, kBlockSize);
  Put(kZeros, count);
}

void dng_stream::Flush() {
  if (fWriteLimit == 0) return;
  SniffForAbort();
  DoWrite({fBuffer, fBufferFill}, fBufferStart);
  // Reached only if the write succeeded, so after a failure the bytes still wait and a later Flush
  // tries again.
  DiscardBuffer();
}

void dng_stream::CopyToStream(dng_stream& destination, uint64_t count) {
  RequireBytesLeft(count);
  std::vector<uint8_t> piece;
  for (; count > 0; count -= piece.size()) {
    piece.resize(std::min<uint64_t>(count, kBigBufferSize));
    Get(piece);
    destination.Put(piece);
  }
}

void dng_stream::CopyWholeTo(dng_stream& destination) {
  const TempStreamSniffer sourceUninterrupted(*this, nullptr);
  const TempStreamSniffer destinationUninterrupted(destination, nullptr);

  // Growing first lets a lack of space show before anything is overwritten.
  if (destination.Length() < Length()) destination.SetLength(Length());
  SetReadPosition(0);
  destination.SetWritePosition(0);
  CopyToStream(destination, Length());
  // Cuts off what a longer destination had beyond the copy. SetLength flushes before it compares
  // lengths, so the last bytes are written even when they agree.
  destination.SetLength(Length());
}

dng_stream_read_buffer_hint::dng_stream_read_buffer_hint(dng_stream& stream, dng_memory_allocator& allocator,
                                                         uint64_t offset, uint64_t count)
    : fStream(stream), fAllocator(allocator), fSavedSize(stream.BufferSize()) {
  // SetBufferSize ignores the request while written bytes are waiting.
  stream.Flush();
  count = std::min(count, stream.Length());
  // With the usual 8192 bytes, runs of up to 32768 keep the buffer as it is.
  if (count <= uint64_t{4} * fSavedSize) return;

  // Equal pieces, so that the last refill does not read far beyond what is wanted.
  const uint64_t span = RoundUpToMultiple(offset % dng_stream::kBlockSize + count, dng_stream::kBlockSize);
  // For 3000000 bytes at 5000 the span is 3002368, which makes 3 pieces and a buffer of 1003520
  // bytes.
  const uint64_t pieces = CeilDivide(span, kLargestHintedBuffer);
  stream.SetBufferSize(allocator, RoundUpToMultiple(CeilDivide(span, pieces), dng_stream::kBlockSize));
}
