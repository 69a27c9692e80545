#pragma once

#include <cstdint>
#include <memory>

class dng_host;
class dng_memory_block;
class dng_stream;

/// `count` bytes of a stream from `offset`, in a block of the host. Where the stream allows it, they are read in parts
/// on all threads, which also share the first touch of the block's fresh memory; otherwise in order, after which the
/// stream's position follows them. Raises kErrorEndOfFile beyond the stream.
std::unique_ptr<dng_memory_block> ReadOnThreads(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count);
