/*
 * Lays out the planes of all rows in one zeroed block, at a stride chosen to keep lines out of
 * each other's cache sets, and turns the ring by moving row pointers while the samples stay where
 * they are.
 */
#include "stages/noise/row_buffers.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"

namespace {

/// Lines that lie nearly a multiple of 64 KB apart compete for the same sets of the processor's cache.
bool LinesCollide(uint64_t stride, uint32_t lines) {
  constexpr uint64_t kPeriod = 65536, kNear = 128;
  for (uint32_t line = 1; line < lines; ++line) {
    const uint64_t offset = line * stride, phase = offset % kPeriod;
    if (offset > kPeriod - kNear && (phase < kNear || phase > kPeriod - kNear)) return true;
  }
  return false;
}

uint32_t StrideFor(const zv_row_buffer_layout& layout, uint32_t lines) {
  constexpr uint32_t kTries = 64;
  const uint32_t least = SafeUnsignedMult(CeilDivide(layout.fWidthBytes, layout.fAlignment), layout.fAlignment);
  uint32_t stride = least;
  for (uint32_t tries = 0; tries < kTries; ++tries, stride = SafeAdd<uint32_t>(stride, layout.fAlignment)) {
    if (!LinesCollide(stride, lines)) return stride;
  }
  return least;
}

}  // namespace

void zv_row_buffers::Allocate(dng_memory_allocator& allocator, const zv_row_buffer_layout& layout) {
  const uint32_t lines = SafeUnsignedMult(layout.fRows, layout.fPlanes);
  const uint32_t stride = StrideFor(layout, lines);
  auto block =
      allocator.Allocate(size_t{SafeUnsignedMult(lines, stride)} + layout.fLeadingBytes + layout.fTrailingBytes);
  std::ranges::fill(block->Span(), 0);

  std::vector<uint8_t*> rows(layout.fRows);
  for (size_t row = 0; row < rows.size(); ++row) {
    rows[row] = block->Span().data() + layout.fLeadingBytes + row * layout.fPlanes * stride;
  }
  // Whatever can throw is done by now, which is what lets the earlier rows survive a failure.
  fStride = stride;
  fBlock = std::move(block);
  fRows = std::move(rows);
}

void zv_row_buffers::Rotate(uint32_t count) {
  Require(count <= RowCount());
  // With a count of 0, the middle iterator would lie before the first row.
  if (count > 1) std::rotate(fRows.begin(), fRows.begin() + count - 1, fRows.begin() + count);
}
