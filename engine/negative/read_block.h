#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/streams/stream.h"

/// The next bytes of the stream. Allocates nothing unless the stream has that many.
inline std::unique_ptr<dng_memory_block> ReadBlock(dng_host& host, dng_stream& stream, uint32_t count) {
  stream.RequireBytesLeft(count);
  auto block = host.Allocate(count);
  stream.Get(block->Span());
  return block;
}

/// The same for numbers, in the stream's byte order.
template <class T>
std::vector<T> ReadValues(dng_stream& stream, uint64_t count) {
  stream.RequireBytesLeft(count, sizeof(T));
  std::vector<T> values(count);
  stream.GetValues(std::span(values));
  return values;
}
