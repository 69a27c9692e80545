#include "foundation/core/memory_table.h"

namespace {

constexpr size_t kFirstBuckets = 8;

}  // namespace

zv_vc5_memory_table::zv_vc5_memory_table(dng_memory_allocator& allocator) : fAllocator(allocator) {
  fBlocks.max_load_factor(1.0F);
  fBlocks.rehash(kFirstBuckets);
}

void* zv_vc5_memory_table::Allocate(size_t size) noexcept {
  try {
    std::shared_ptr<dng_memory_block> block = fAllocator.Allocate(size);
    void* address = block ? block->Buffer() : nullptr;
    if (address == nullptr) return nullptr;
    fBlocks.emplace(address, std::move(block));
    return address;
  } catch (...) {
    // The allocator's own errors too: the caller reports a null block as its failure.
    return nullptr;
  }
}

void zv_vc5_memory_table::Free(const void* address) noexcept { fBlocks.erase(address); }
