/*
 * Builds aligned memory blocks on top of HeapAllocate. An allocator makes a dng_malloc_block,
 * which obtains more bytes than were asked for and places its buffer at an aligned address within
 * them. Whether the memory came zeroed is passed along the same path.
 */
#include "foundation/core/memory.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"

// Returns whether the memory is known to hold zeros, not whether it succeeded: failure throws, and
// an empty request counts as zeroed.
bool dng_memory_data::Allocate(size_t count, size_t elementSize) {
  Clear();
  if (elementSize > UINT32_MAX) ThrowOverflow("A block of memory is too large");
  const uint32_t size = SafeUnsignedMult(count, elementSize);
  if (size == 0) return true;
  bool zeroed = false;
  fBytes.reset(HeapAllocate(size, zeroed));
  if (!fBytes) ThrowDngError(kErrorMemoryFull);
  return zeroed;
}

std::unique_ptr<dng_memory_block> dng_memory_block::Clone(dng_memory_allocator& allocator) const {
  return allocator.AllocateCopy(Span());
}

uint32_t dng_memory_block::PhysicalSize() const { return SafeAdd(fLogicalSize, kAlignment + kPadding); }

void dng_memory_block::SetStorage(void* storage, bool zeroed) {
  fStartsZeroed = zeroed;
  // Aligning skips at most kAlignment - 1 bytes, so the logical bytes still fit, with the padding
  // after them.
  size_t space = PhysicalSize();
  fBuffer = std::align(kAlignment, fLogicalSize, storage, space);
}

dng_malloc_block::dng_malloc_block(uint32_t logicalSize) : dng_memory_block(logicalSize) {
  // Even a block of no logical bytes gets storage, since the physical size includes the alignment.
  const bool zeroed = fStorage.Allocate(PhysicalSize());
  SetStorage(fStorage.Buffer(), zeroed);
}

std::unique_ptr<dng_memory_block> dng_memory_allocator::Allocate(size_t size) {
  return std::make_unique<dng_malloc_block>(SafeCast<uint32_t>(size));
}

std::unique_ptr<dng_memory_block> dng_memory_allocator::AllocateCopy(std::span<const uint8_t> bytes) {
  auto block = Allocate(bytes.size());
  std::ranges::copy(bytes, block->Buffer());
  return block;
}

dng_memory_allocator& DefaultAllocator() {
  // Never destroyed: the engine's threads may still allocate while the process exits.
  static auto& allocator = *new dng_memory_allocator;
  return allocator;
}
