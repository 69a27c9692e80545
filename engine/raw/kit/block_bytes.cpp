/*
 * Cuts a range of bytes out of a stream, shortened to what the stream holds. Bytes in memory are
 * viewed in place, while others are read into a block that the object owns.
 */
#include "raw/kit/block_bytes.h"

#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/parallel_read.h"
#include "foundation/streams/stream.h"

dng_sub_stream UpTo(dng_stream& stream, uint64_t offset, uint64_t count) {
  if (offset > stream.Length()) ThrowDngError(kErrorEndOfFile);
  return stream.SubStream(offset, std::min(count, stream.Length() - offset));
}

BlockBytes::BlockBytes(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count) {
  RequireFormat(offset <= stream.Length(), "Raw data outside the file");
  count = std::min(count, stream.Length() - offset);
  // The span must not point into `unused`, which dies with this branch, so only streams in memory
  // and empty ranges come here.
  if (std::vector<uint8_t> unused; stream.InMemory() || count == 0) {
    fBytes = stream.SubStream(offset, count).AllBytes(unused);
    return;
  }
  fStorage = ReadOnThreads(host, stream, offset, count);
  fBytes = {fStorage->Buffer<uint8_t>(), SafeCast<size_t>(count)};
}

BlockBytes DataUpTo(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t most) {
  // Tested before the constructor, which would raise a format error for the same offset.
  if (offset > stream.Length()) ThrowDngError(kErrorEndOfFile, "Raw data outside the file");
  return {host, stream, offset, most};
}

// Defined here because unique_ptr needs the whole dng_memory_block to delete it, and the header
// only declares that type.
BlockBytes::~BlockBytes() = default;
BlockBytes::BlockBytes(BlockBytes&&) noexcept = default;
BlockBytes& BlockBytes::operator=(BlockBytes&&) noexcept = default;
