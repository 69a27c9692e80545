#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/core/memory.h"
#include "foundation/scratch/memory_usage.h"
#include "foundation/scratch/scratch_file.h"

class zv_scratch;

/// A block of samples that is in memory while it is locked, and otherwise wherever the scratch system finds best:
/// in memory, in the scratch file, or reduced to one value. Make it with std::make_shared. For any number of threads.
class zv_scratch_tile : public std::enable_shared_from_this<zv_scratch_tile>, dng_uncopyable {
 public:
  struct Layout {
    uint32_t rows = 0;  ///< Of all planes together.
    uint32_t columns = 0;
    uint32_t sampleSize = 0;  ///< 1, 2 or 4 bytes.
    uint32_t rowStep = 0;     ///< In samples.
  };

  /// Without a scratch system the contents simply stay in memory.
  zv_scratch_tile(const Layout& layout, std::shared_ptr<zv_scratch> scratch);
  ~zv_scratch_tile();

  /// The samples, which stay where they are, and keep the tile alive, until the matching Unlock.
  /// Raises kErrorMemoryFull when memory, or room in the scratch file for other tiles, cannot be had.
  void* Lock(dng_memory_allocator& allocator, bool forWriting);
  void Unlock();

  std::shared_ptr<zv_scratch_tile> Clone(dng_memory_allocator& allocator);

  /// False until the tile is first written, and after it was dropped.
  bool IsDefined() const { return fState != State::kUndefined; }
  bool IsConstant() const { return fState == State::kConstant; }
  std::optional<uint32_t> GetConstant() const;
  void SetConstant(uint32_t value);

  /// Discardable contents are dropped, when their memory is wanted, instead of being saved.
  void MarkDiscardable(bool discard);

  zv_memory_usage MemoryUsage() const;

 private:
  friend class zv_scratch;

  enum class State : uint8_t {
    kUndefined,
    kConstant,
    kModified,  ///< In memory only.
    kSaved,     ///< In the scratch file, and perhaps in memory too.
    kWriting,
    kDiscardable,
    kWritingDiscardable,
  };

  // All of these are called with fMutex held.
  void BringIntoMemory(dng_memory_allocator& allocator);
  void FillMemory(dng_memory_block& memory) const;
  void CheckUniform();
  void WriteOut();
  void FreeMemory();
  void FreeSlot();

  const Layout fLayout;
  const uint32_t fByteSize;
  const std::shared_ptr<zv_scratch> fScratch;

  /// Held during transfers to and from the disk. Taken before the scratch system's mutex.
  mutable std::mutex fMutex;
  std::atomic<State> fState = State::kUndefined;
  bool fUsedAgain = false;  ///< Since the scratch system last considered writing it out.
  uint32_t fConstant = 0;
  uint32_t fLockCount = 0;
  std::shared_ptr<zv_scratch_tile> fSelfWhileLocked;
  std::unique_ptr<dng_memory_block> fMemory;
  std::optional<zv_scratch_slot> fSlot;
  // The scratch system's, while the tile has memory.
  std::list<zv_scratch_tile*>::iterator fPlaceInQueue;
  bool fInCleanQueue = false;
};
