#pragma once

// What a reader cuts out of the file for a decoder or a walker: the bytes of a block that it takes whole, or a view.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/streams/stream.h"

class dng_host;
class dng_memory_block;

/// At most `count` bytes from `offset`: as many of them as the stream holds, for a record that a file may cut short.
/// An offset beyond the stream raises kErrorEndOfFile.
dng_sub_stream UpTo(dng_stream& stream, uint64_t offset, uint64_t count);

/// `count` bytes from `offset`, or as many as the stream holds from there, so that the decoder finds where a file cut
/// inside the block ends, and refuses it as damaged. An offset beyond the stream raises kErrorBadFormat. Bytes in
/// memory stay where they are and must outlive this; others are read into a block of the host, on all threads where the
/// stream allows, whose fresh memory costs less to touch first than a vector's.
class BlockBytes {
 public:
  BlockBytes(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count);
  ~BlockBytes();
  BlockBytes(BlockBytes&&) noexcept;
  BlockBytes& operator=(BlockBytes&&) noexcept;

  std::span<const uint8_t> Bytes() const { return fBytes; }

 private:
  std::unique_ptr<dng_memory_block> fStorage;
  std::span<const uint8_t> fBytes;
};

/// At most `most` bytes from `offset`, as many of them as the stream holds, for data that a decoder reads until its
/// picture is whole, `most` the decoder's bound. An offset beyond the stream, as of a file cut short, raises
/// kErrorEndOfFile.
BlockBytes DataUpTo(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t most);
