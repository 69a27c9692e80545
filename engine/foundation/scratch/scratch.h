#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "foundation/core/point.h"
#include "foundation/scratch/scratch_file.h"

class zv_scratch_tile;

/// Changes apply to the tiles and images made afterwards, and to the budget when it is next computed.
struct zv_scratch_settings {
  static constexpr int64_t kHalfOfPhysicalMemory = int64_t{1} << 30;

  uint32_t tileBytes = 266112;  ///< The most that one tile holds.
  dng_point fixedTileSize;      ///< With both sides above 0, tiles have this size, halved until it fits tileBytes.

  // The default budget: a share of the machine's memory between two bounds, in bytes.
  int32_t memoryPercent = 50;
  int64_t minimumBudget = 16 << 20;
  int64_t memoryCap = kHalfOfPhysicalMemory;

  // In percent of the budget.
  int32_t lowPercent = 90;     ///< Above this, tiles are written out in the background.
  int32_t hardPercent = 100;   ///< Above this, whoever needs memory writes tiles out first.
  int32_t forcedPercent = 50;  ///< What PurgeToPercent takes a negative argument to mean.

  bool HasFixedTileSize() const { return fixedTileSize.v > 0 && fixedTileSize.h > 0; }
  int64_t DefaultBudget(uint64_t physicalMemory) const;
  /// Memory and disk come in few sizes, so that what one tile frees fits another.
  uint32_t MemorySizeFor(uint32_t byteSize) const;
  uint32_t SlotSizeFor(uint32_t byteSize) const;
};

/// Keeps the memory of all tiles within a budget, by writing those that have gone longest unused to a temporary file.
/// The budget is a target: locked tiles stay in memory whatever it says. For any number of threads.
class zv_scratch {
 public:
  static zv_scratch_settings Settings();
  static void SetSettings(const zv_scratch_settings& settings);

  /// Serves the images made from now on. When no scratch file can be made, they simply stay in memory.
  static void Start();
  /// Images that exist keep their scratch file, which is closed with the last of them.
  static void Stop();
  /// Null unless started.
  static std::shared_ptr<zv_scratch> Current();

  /// In bytes; below 1 for the default budget. Writes nothing out.
  static void SetMemoryBudget(int64_t bytes);
  static int64_t MemoryBudget();
  static int64_t ResidentBytes();

  // These write tiles out, and return whether that was enough. Without a scratch system they return false.

  /// Makes room within the budget, but leaves at least 5% of it in use.
  static bool Purge(int64_t bytesNeeded);
  /// For when the machine is short of memory: what is freed goes back to the system.
  static bool PurgeToPercent(int32_t percent);

  explicit zv_scratch(const zv_directory& folder);
  ~zv_scratch();

 private:
  friend class zv_scratch_tile;
  class zv_scratch_thread;

  // For a tile, which holds its own mutex.
  zv_scratch_file& File() { return fFile; }
  /// Counts memory that is about to be allocated, and makes room for it.
  void Charge(uint32_t bytes);
  void Refund(uint32_t bytes);
  /// The tile now has the memory, and may be asked to give it up.
  void Admit(zv_scratch_tile& tile, uint32_t bytes);
  void Dismiss(zv_scratch_tile& tile, uint32_t bytes);

  using Lock = std::unique_lock<std::mutex>;
  int64_t ShareOfBudget(int32_t percent) const;
  bool PurgeTo(Lock& lock, int64_t target);
  bool WriteOutOne(Lock& lock);
  bool WriteOutOneOf(Lock& lock, std::list<zv_scratch_tile*>& queue);

  zv_scratch_file fFile;

  std::mutex fMutex;  ///< Never held during a transfer, nor while waiting for a tile's mutex.
  int64_t fBudget;
  int64_t fResidentBytes = 0;
  // The tiles that have memory, next to be written out first. Those that came back from the file, which still holds
  // their samples, cost nothing to let go of, and are kept apart: an image larger than the budget is read in order
  // again and again, and the tiles just read are then the ones needed last.
  std::list<zv_scratch_tile*> fQueue;
  std::list<zv_scratch_tile*> fCleanQueue;
  int64_t fCleanBytes = 0;
  std::unique_ptr<zv_scratch_thread> fWriter;
};
