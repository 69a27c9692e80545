#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/stream.h"

/// A stream that grows in memory a page at a time. Gaps left by seeking or lengthening read as zeros.
class dng_memory_stream : public dng_stream {
 public:
  explicit dng_memory_stream(dng_memory_allocator& allocator = DefaultAllocator(), dng_abort_sniffer* sniffer = nullptr,
                             uint32_t pageSize = kBigBufferSize);

  /// Growing beyond the limit raises kErrorEndOfFile; 0 means no limit.
  void SetLengthLimit(uint64_t limit) { fLengthLimit = limit; }

  void CopyToStream(dng_stream& destination, uint64_t count) override;

 protected:
  uint64_t DoGetLength() override { return fStoredLength; }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override;
  void DoSetLength(uint64_t length) override;
  void DoWrite(std::span<const uint8_t> bytes, uint64_t offset) override;

 private:
  void ReservePages(uint64_t length);
  template <class Visitor>
  void ForEachPiece(uint64_t offset, uint64_t count, Visitor visit);

  dng_memory_allocator& fAllocator;
  uint32_t fPageSize;
  std::vector<std::unique_ptr<dng_memory_block>> fPages;
  uint64_t fStoredLength = 0;
  uint64_t fLengthLimit = 0;
};
