#include "render/pipe/worker.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/abort_sniffer.h"

namespace {

constexpr size_t kGranule = 128;

/// Small requests share a block of at least this size.
constexpr size_t kSmallestBlock = 64 * 1024;

}  // namespace

void zv_pipe_worker::SniffForAbort() const { dng_abort_sniffer::SniffForAbort(fSniffer); }

size_t zv_pipe_worker::Footprint(size_t bytes) {
  return RoundUpToMultiple<size_t>(SafeCast<uint32_t>(bytes), kGranule) + kGranule;
}

std::span<uint8_t> zv_pipe_worker::AcquirePipeStageBuffer(size_t bytes) {
  const size_t needed = Footprint(bytes);
  if (fFree.fOffset > 0 && fFree.fOffset + needed > fBlocks[fFree.fBlock]->LogicalSize()) {
    fFree = {.fBlock = fFree.fBlock + 1};
  }
  if (fFree.fBlock == fBlocks.size()) fBlocks.emplace_back();

  // A block that is too small at this point has nothing handed out, so it can be exchanged.
  auto& block = fBlocks[fFree.fBlock];
  if (!block || block->LogicalSize() < needed) {
    block = fAllocator.Allocate(std::max({needed, fReservedBytes, kSmallestBlock}));
  }
  const auto memory = block->Span().subspan(fFree.fOffset, bytes);
  fFree.fOffset += needed;
  return memory;
}

zv_pipe_buffer_16 zv_pipe_worker::Scratch16(const dng_rect& area, uint32_t planes, bool isSigned) {
  return {area, planes, AcquirePipeStageBuffer(zv_pipe_buffer_16::BufferSize(area.Size(), planes)), isSigned};
}

zv_pipe_buffer_32 zv_pipe_worker::Scratch32(const dng_rect& area, uint32_t planes) {
  return {area, planes, AcquirePipeStageBuffer(zv_pipe_buffer_32::BufferSize(area.Size(), planes))};
}
