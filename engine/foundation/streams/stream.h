#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/memory.h"
#include "foundation/core/rational.h"
#include "velmora/file_stamp.h"

class dng_abort_sniffer;
class dng_sub_stream;

/// A buffered, seekable run of bytes with a byte order, little-endian at first. Every read is checked and raises
/// kErrorEndOfFile at the end. A subclass supplies the storage. For one thread at a time.
///
/// Destruction does not flush, because a failure could not be reported: whoever writes calls Flush.
class dng_stream : dng_uncopyable {
 public:
  static constexpr uint64_t kUnknownOffset = UINT64_MAX;
  static constexpr uint32_t kBlockSize = 4096;
  static constexpr uint32_t kSmallBufferSize = 2 * kBlockSize;
  static constexpr uint32_t kBigBufferSize = 16 * kBlockSize;

  /// A read-only view of bytes that outlive it. Allocates nothing.
  explicit dng_stream(std::span<const uint8_t> bytes, uint64_t offsetInOriginalFile = kUnknownOffset);
  dng_stream(const void* data, size_t count, uint64_t offsetInOriginalFile = kUnknownOffset)
      : dng_stream({static_cast<const uint8_t*>(data), count}, offsetInOriginalFile) {}
  virtual ~dng_stream();

  uint64_t Length() {
    if (!fLengthKnown) FetchLength();
    return fLength;
  }
  void SetLength(uint64_t length);

  uint64_t Position() const { return fPosition; }
  /// May equal the length but not exceed it, nor lie before the first position of a window.
  void SetReadPosition(uint64_t position);
  void SetWritePosition(uint64_t position) { fPosition = position; }
  void Skip(uint64_t count);

  uint64_t BytesLeft() { return Length() > fPosition ? fLength - fPosition : 0; }
  /// Raises unless that many elements can be read from here. Call it before allocating for a count that a file gave.
  void RequireBytesLeft(uint64_t count, uint64_t elementSize = 1);

  /// Where this stream and its position lie in the file that it was cut from, or kUnknownOffset.
  uint64_t OffsetInOriginalFile() const { return fOffsetInOriginalFile; }
  uint64_t PositionInOriginalFile() const {
    return fOffsetInOriginalFile == kUnknownOffset ? kUnknownOffset : fOffsetInOriginalFile + fPosition;
  }

  bool BigEndian() const { return fBigEndian; }
  bool SwapBytes() const { return fBigEndian; }
  void SetBigEndian(bool bigEndian = true) { fBigEndian = bigEndian; }
  void SetLittleEndian() { fBigEndian = false; }

  /// Asked before every transfer to or from the storage; may be null.
  dng_abort_sniffer* Sniffer() const { return fSniffer; }
  void SetSniffer(dng_abort_sniffer* sniffer) { fSniffer = sniffer; }

  uint32_t BufferSize() const { return fBufferSize; }
  /// A wish only: ignored while written bytes are waiting, for a view, and when memory is short.
  void SetBufferSize(dng_memory_allocator& allocator, uint32_t size);

  // Reading.

  void Get(void* data, size_t count) {
    const uint64_t offset = fPosition - fBufferStart;
    if (offset < fBufferFill && count <= fBufferFill - offset && count > 0) [[likely]] {
      std::memcpy(data, fBuffer + offset, count);
      fPosition += count;
    } else {
      GetFromStorage({static_cast<uint8_t*>(data), count});
    }
  }
  void Get(std::span<uint8_t> bytes) { Get(bytes.data(), bytes.size()); }
  /// The bytes from `offset`, leaving the position after them. What the buffer does not hold whole is read from the
  /// storage straight into `bytes`, and the buffer is left as it was: blocks that lie apart, such as the tiles of an
  /// image taken in any order, are each read once and no further.
  void GetAt(uint64_t offset, std::span<uint8_t> bytes);

  /// Whether GetConcurrently may be called from several threads at once: the bytes are in memory, or the storage reads
  /// any of them without a position of its own, and none wait to be written.
  bool ReadsConcurrently() const;
  /// The bytes from `offset`, straight from the storage; the position and the buffer stay as they were. Several threads
  /// may call it at once where ReadsConcurrently, once the length is known. Raises kErrorEndOfFile beyond the bytes.
  void GetConcurrently(uint64_t offset, std::span<uint8_t> bytes) const;

  /// What every write to the storage changes, even one that puts its bytes back as they were.
  using Stamp = Velmora::FileStamp;
  /// Asked of the storage at each call; none where it keeps no time of its writes, as memory does. From any thread.
  std::optional<Stamp> StorageStamp() const { return DoStorageStamp(); }

  template <class T>
  T GetValue() {
    T value;
    Get(&value, sizeof value);
    return fBigEndian ? ByteSwap(value) : value;
  }
  uint8_t Get_uint8() { return GetValue<uint8_t>(); }
  uint16_t Get_uint16() { return GetValue<uint16_t>(); }
  uint32_t Get_uint32() { return GetValue<uint32_t>(); }
  uint64_t Get_uint64() { return GetValue<uint64_t>(); }
  int8_t Get_int8() { return GetValue<int8_t>(); }
  int16_t Get_int16() { return GetValue<int16_t>(); }
  int32_t Get_int32() { return GetValue<int32_t>(); }
  int64_t Get_int64() { return GetValue<int64_t>(); }
  float Get_real32() { return GetValue<float>(); }
  double Get_real64() { return GetValue<double>(); }

  /// Many numbers at once, each in the stream's byte order.
  template <class T, size_t kExtent>
  void GetValues(std::span<T, kExtent> values) {
    Get(values.data(), values.size_bytes());
    if (!fBigEndian) return;
    for (T& value : values) value = ByteSwap(value);
  }

  /// These check the count against the bytes that are left before they allocate.
  std::vector<uint8_t> GetBytes(uint64_t count);
  std::string GetText(uint64_t count);

  /// Reads up to and including a zero byte, and keeps at most maxLength - 1 of the bytes before it.
  std::string GetCString(uint32_t maxLength);

  /// The whole stream from its first position: a view's own bytes, without copying, or else the bytes read into
  /// `storage`.
  std::span<const uint8_t> AllBytes(std::vector<uint8_t>& storage);
  /// Whether the stream is a view of bytes in memory, whose AllBytes copies nothing.
  bool InMemory() const { return IsView(); }

  // Bounded views. Each copies nothing, keeps this stream's byte order and sniffer, knows where it lies in the
  // original file, and raises kErrorEndOfFile on any read past its end. Reading a view of a stream with storage moves
  // that stream's position; a view of a view of memory is itself a view of memory. The view must not outlive this
  // stream. Each raises kErrorEndOfFile unless the bytes lie within this stream; every sum and product is checked.

  /// `count` bytes from `offset`, as positions 0 to `count` of the view.
  dng_sub_stream SubStream(uint64_t offset, uint64_t count);
  /// `count` values of `elementSize` bytes from `offset`, as a file gives them.
  dng_sub_stream SubStream(uint64_t offset, uint64_t count, uint64_t elementSize);
  /// The next `count` bytes, as positions 0 to `count`; moves this stream past them.
  dng_sub_stream TakeSubStream(uint64_t count);
  /// `count` bytes from `offset` that keep this stream's positions: the view reads from `offset` to `offset + count`
  /// and nowhere else, and starts at `offset`. For parsers that take offsets from the file.
  dng_sub_stream Window(uint64_t offset, uint64_t count);

  /// Where a view's positions begin: 0, or the offset of a window.
  uint64_t FirstPosition() const { return fFirstPosition; }

  /// The whole stream from its first position.
  std::unique_ptr<dng_memory_block> AsMemoryBlock(dng_memory_allocator& allocator = DefaultAllocator());
  std::vector<uint8_t> AsVector();

  /// One value of a TIFF field, converted from whichever type it has, rounded and saturated.
  /// A type that is not numeric gives 0 and reads nothing.
  uint32_t TagValue_uint32(uint32_t tagType);
  int32_t TagValue_int32(uint32_t tagType);
  double TagValue_real64(uint32_t tagType);
  dng_urational TagValue_urational(uint32_t tagType);
  dng_srational TagValue_srational(uint32_t tagType);

  // Writing.

  void Put(const void* data, size_t count) {
    const uint64_t offset = fPosition - fBufferStart;
    if (offset < fWriteLimit && offset <= fBufferFill && count <= fWriteLimit - offset && count > 0) [[likely]] {
      PutInBuffer(data, count);
    } else {
      PutToStorage({static_cast<const uint8_t*>(data), count});
    }
  }
  void Put(std::span<const uint8_t> bytes) { Put(bytes.data(), bytes.size()); }
  /// Without a terminator.
  void PutText(std::string_view text) { Put(text.data(), text.size()); }
  void PutZeros(uint64_t count);

  template <class T>
  void PutValue(T value) {
    if (fBigEndian) value = ByteSwap(value);
    Put(&value, sizeof value);
  }
  void Put_uint8(uint8_t value) { PutValue(value); }
  void Put_uint16(uint16_t value) { PutValue(value); }
  void Put_uint32(uint32_t value) { PutValue(value); }
  void Put_uint64(uint64_t value) { PutValue(value); }
  void Put_int8(int8_t value) { PutValue(value); }
  void Put_int16(int16_t value) { PutValue(value); }
  void Put_int32(int32_t value) { PutValue(value); }
  void Put_int64(int64_t value) { PutValue(value); }
  void Put_real32(float value) { PutValue(value); }
  void Put_real64(double value) { PutValue(value); }

  void Flush();

  /// From this stream's position to the destination's.
  virtual void CopyToStream(dng_stream& destination, uint64_t count);
  /// Makes the destination a flushed copy of the whole stream. It cannot be cancelled half way.
  void CopyWholeTo(dng_stream& destination);

 protected:
  explicit dng_stream(dng_abort_sniffer* sniffer = nullptr, uint32_t bufferSize = kSmallBufferSize,
                      uint64_t offsetInOriginalFile = kUnknownOffset);

  /// The storage. What a subclass does not override raises kErrorProgram.
  virtual uint64_t DoGetLength();
  virtual void DoRead(std::span<uint8_t> bytes, uint64_t offset);
  virtual void DoSetLength(uint64_t length);
  virtual void DoWrite(std::span<const uint8_t> bytes, uint64_t offset);
  /// Whether DoReadConcurrently, which reads as DoRead does, may be called from several threads at once.
  virtual bool DoReadsConcurrently() const { return false; }
  virtual void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const;
  virtual std::optional<Stamp> DoStorageStamp() const { return std::nullopt; }

 private:
  bool IsView() const { return fBlock == nullptr; }
  void FetchLength();
  void SniffForAbort();
  void DiscardBuffer();
  void FillBuffer();
  void GetFromStorage(std::span<uint8_t> bytes);
  void PutToStorage(std::span<const uint8_t> bytes);

  void PutInBuffer(const void* data, size_t count) {
    const size_t offset = fPosition - fBufferStart;
    fPosition += count;
    if (offset + count > fBufferFill) fBufferFill = offset + count;
    if (fPosition > fLength) fLength = fPosition;
    std::memcpy(fBlock->Buffer() + offset, data, count);
  }

  uint64_t fPosition = 0;
  const uint8_t* fBuffer = nullptr;  ///< The bytes of fBlock, or of the view.
  uint64_t fBufferStart = 0;         ///< The position of the buffer's first byte.
  size_t fBufferFill = 0;            ///< How many of its bytes are valid.
  size_t fWriteLimit = 0;            ///< How far writing may fill it; 0 unless it holds bytes still to be flushed.
  bool fBigEndian = false;
  bool fLengthKnown = false;
  uint32_t fBufferSize = 0;
  uint64_t fLength = 0;
  uint64_t fOffsetInOriginalFile;
  uint64_t fFirstPosition = 0;
  std::unique_ptr<dng_memory_block> fBlock;
  dng_abort_sniffer* fSniffer = nullptr;

  friend class dng_sub_stream;
};

/// A bounded view of part of another stream; made by dng_stream::SubStream, TakeSubStream and Window.
class dng_sub_stream final : public dng_stream {
 private:
  /// A view of bytes in memory, whose first one is at position `first`.
  dng_sub_stream(const dng_stream& parent, std::span<const uint8_t> bytes, uint64_t first, uint64_t offsetInOriginal);
  /// A view that reads `count` bytes of the parent from `parentOffset` on, whose first one is at position `first`.
  dng_sub_stream(dng_stream& parent, uint64_t parentOffset, uint64_t count, uint64_t first);

  uint64_t DoGetLength() override { return fFirstPosition + fCount; }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override;
  bool DoReadsConcurrently() const override { return fParent && fParent->ReadsConcurrently(); }
  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override;

  dng_stream* fParent = nullptr;
  uint64_t fParentOffset = 0;
  uint64_t fCount = 0;

  friend class dng_stream;
};

/// Sets a stream's byte order for a scope.
class TempBigEndian : dng_uncopyable {
 public:
  explicit TempBigEndian(dng_stream& stream, bool bigEndian = true) : fStream(stream), fSaved(stream.BigEndian()) {
    stream.SetBigEndian(bigEndian);
  }
  ~TempBigEndian() { fStream.SetBigEndian(fSaved); }

 private:
  dng_stream& fStream;
  bool fSaved;
};

class TempLittleEndian : public TempBigEndian {
 public:
  explicit TempLittleEndian(dng_stream& stream, bool littleEndian = true) : TempBigEndian(stream, !littleEndian) {}
};

/// Sets a stream's sniffer, or none, for a scope.
class TempStreamSniffer : dng_uncopyable {
 public:
  TempStreamSniffer(dng_stream& stream, dng_abort_sniffer* sniffer) : fStream(stream), fSaved(stream.Sniffer()) {
    stream.SetSniffer(sniffer);
  }
  ~TempStreamSniffer() { fStream.SetSniffer(fSaved); }

 private:
  dng_stream& fStream;
  dng_abort_sniffer* fSaved;
};

/// Enlarges a stream's buffer, for a scope, to suit reading `count` consecutive bytes at `offset` in small pieces.
class dng_stream_read_buffer_hint : dng_uncopyable {
 public:
  dng_stream_read_buffer_hint(dng_stream& stream, dng_memory_allocator& allocator, uint64_t offset, uint64_t count);
  ~dng_stream_read_buffer_hint() { fStream.SetBufferSize(fAllocator, fSavedSize); }

 private:
  dng_stream& fStream;
  dng_memory_allocator& fAllocator;
  uint32_t fSavedSize;
};
