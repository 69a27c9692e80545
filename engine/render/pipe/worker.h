#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/core/memory.h"
#include "render/pipe/buffer.h"

class dng_abort_sniffer;

/// What a stage has of the thread that processes its tile: an index, a sniffer and scratch memory.
///
/// Scratch is uninitialised and stays valid until the stage returns, or until an enclosing `zv_pipe_scratch_mark` ends.
/// It grows to what the stages ask for and is then reused, so only a thread's first tiles allocate.
class zv_pipe_worker {
 public:
  explicit zv_pipe_worker(uint32_t index = 0, dng_memory_allocator& allocator = DefaultAllocator(),
                          size_t reservedBytes = 0)
      : fIndex(index), fAllocator(allocator), fReservedBytes(reservedBytes) {}

  /// Below `kMaxThreads`. No two threads use one index at once, so it selects a stage's own accumulators without a
  /// lock.
  uint32_t Index() const { return fIndex; }

  /// For long loops; the pipe itself polls between stages. May be null.
  dng_abort_sniffer* Sniffer() const { return fSniffer; }
  void SetSniffer(dng_abort_sniffer* sniffer) { fSniffer = sniffer; }
  void SniffForAbort() const;

  /// Aligned to 32 bytes, and followed by 128 spare ones.
  std::span<uint8_t> AcquirePipeStageBuffer(size_t bytes);

  /// What such a request takes of the scratch.
  static size_t Footprint(size_t bytes);

  template <typename T>
  std::span<T> Scratch(size_t count) {
    return {reinterpret_cast<T*>(AcquirePipeStageBuffer(SafeUnsignedMult(count, sizeof(T))).data()), count};
  }
  zv_pipe_buffer_16 Scratch16(const dng_rect& area, uint32_t planes, bool isSigned);
  zv_pipe_buffer_32 Scratch32(const dng_rect& area, uint32_t planes);

 private:
  friend class zv_pipe_scratch_mark;

  struct Position {
    size_t fBlock = 0;
    size_t fOffset = 0;
  };

  uint32_t fIndex;
  dng_memory_allocator& fAllocator;
  size_t fReservedBytes;
  dng_abort_sniffer* fSniffer = nullptr;
  std::vector<std::unique_ptr<dng_memory_block>> fBlocks;
  Position fFree;
};

/// Gives back, when it ends, the scratch that was taken while it lived.
class zv_pipe_scratch_mark : dng_uncopyable {
 public:
  explicit zv_pipe_scratch_mark(zv_pipe_worker& worker) : fWorker(worker), fSaved(worker.fFree) {}
  ~zv_pipe_scratch_mark() { fWorker.fFree = fSaved; }

 private:
  zv_pipe_worker& fWorker;
  zv_pipe_worker::Position fSaved;
};
