#pragma once

// Memory handed out by address, for code that allocates and frees through plain pointers, as codecs with allocation
// callbacks do: each block is owned by the table, shared, under the address of its data.

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "foundation/core/memory.h"

/// One table serves one user at a time. Destroying it frees every block still in it.
class zv_vc5_memory_table : dng_uncopyable {
 public:
  explicit zv_vc5_memory_table(dng_memory_allocator& allocator);

  /// The data of a new block of `size` bytes from the allocator, or null when it cannot be had: a failure is never
  /// raised. The block is not cleared.
  void* Allocate(size_t size) noexcept;

  /// Frees the block whose data `address` is; an address that the table did not hand out is ignored.
  void Free(const void* address) noexcept;

  /// Of the blocks not yet freed.
  size_t Count() const { return fBlocks.size(); }

 private:
  dng_memory_allocator& fAllocator;
  std::unordered_map<const void*, std::shared_ptr<dng_memory_block>> fBlocks;
};
