#include "foundation/core/memory.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"

void dng_memory_data::Allocate(size_t count, size_t elementSize) {
  Clear();
  if (elementSize > UINT32_MAX) ThrowOverflow("elementSize overflow");
  const uint32_t size = SafeUnsignedMult(count, elementSize);
  if (size == 0) return;
  fBytes.reset(HeapAllocate(size));
  if (!fBytes) ThrowDngError(kErrorMemoryFull);
}

std::unique_ptr<dng_memory_block> dng_memory_block::Clone(dng_memory_allocator& allocator) const {
  return allocator.AllocateCopy(Span());
}

uint32_t dng_memory_block::PhysicalSize() const { return SafeAdd(fLogicalSize, kAlignment + kPadding); }

void dng_memory_block::SetStorage(void* storage) {
  size_t space = PhysicalSize();
  fBuffer = std::align(kAlignment, fLogicalSize, storage, space);
}

dng_malloc_block::dng_malloc_block(uint32_t logicalSize) : dng_memory_block(logicalSize), fStorage(PhysicalSize()) {
  SetStorage(fStorage.Buffer());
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
