#pragma once

// The bytes of a block that a decoder takes whole, cut out of the file by its reader.

#include <cstdint>
#include <memory>
#include <span>

class dng_host;
class dng_memory_block;
class dng_stream;

/// `count` bytes from `offset`, or as many as the stream holds from there: a file cut inside a block is decoded as
/// far as it goes. An offset beyond the stream raises kErrorBadFormat. Bytes in memory stay where they are and must
/// outlive this; others are read into a block of the host, on all threads where the stream allows, whose fresh memory
/// costs less to touch first than a vector's.
class BlockBytes {
 public:
  BlockBytes(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count);
  ~BlockBytes();
  BlockBytes(const BlockBytes&) = delete;
  BlockBytes& operator=(const BlockBytes&) = delete;

  std::span<const uint8_t> Bytes() const { return fBytes; }

 private:
  std::unique_ptr<dng_memory_block> fStorage;
  std::span<const uint8_t> fBytes;
};
