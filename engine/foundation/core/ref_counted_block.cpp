#include "foundation/core/ref_counted_block.h"

#include <algorithm>

dng_ref_counted_block::dng_ref_counted_block(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) fBlock = DefaultAllocator().AllocateCopy(bytes);
}

void dng_ref_counted_block::Allocate(size_t size) {
  Clear();
  if (size > 0) fBlock = DefaultAllocator().Allocate(size);
}

void dng_ref_counted_block::EnsureWriteable() {
  // Reading the count alone would not order our writes after the reads of a holder that has just let go.
  // Dropping a reference of our own does.
  const std::shared_ptr<dng_memory_block> probe = fBlock;
  if (probe.use_count() > 2) fBlock = probe->Clone(DefaultAllocator());
}

bool dng_ref_counted_block::operator==(const dng_ref_counted_block& other) const {
  const auto mine = Span(), theirs = other.Span();
  return fBlock == other.fBlock || std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}
