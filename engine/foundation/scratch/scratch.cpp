#include "foundation/scratch/scratch.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "foundation/core/heap.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/platform/file_system.h"
#include "foundation/platform/machine.h"
#include "foundation/scratch/scratch_tile.h"
#include "foundation/threads/thread.h"

namespace {

struct Globals {
  std::mutex mutex;  ///< Nothing else is locked while this is held.
  zv_scratch_settings settings;
  std::shared_ptr<zv_scratch> current;
};

/// Never destroyed, because images may still be in use while the process exits.
Globals& TheGlobals() {
  static auto& globals = *new Globals;
  return globals;
}

void SetCurrent(std::shared_ptr<zv_scratch> scratch) {
  const std::lock_guard lock(TheGlobals().mutex);
  // The previous system leaves with the argument, after the lock.
  TheGlobals().current.swap(scratch);
}

int64_t DefaultBudget() { return zv_scratch::Settings().DefaultBudget(GetPhysicalMemorySize()); }

}  // namespace

int64_t zv_scratch_settings::DefaultBudget(uint64_t physicalMemory) const {
  const auto onePercent = static_cast<int64_t>(physicalMemory / 100);
  const int64_t cap = memoryCap == kHalfOfPhysicalMemory ? onePercent * 50 : memoryCap;
  return std::max(minimumBudget, std::min(cap, onePercent * memoryPercent));
}

uint32_t zv_scratch_settings::MemorySizeFor(uint32_t byteSize) const {
  if (HasFixedTileSize() || byteSize == 0 || byteSize > tileBytes) return byteSize;
  uint32_t size = tileBytes;
  while (size / 2 >= byteSize) size /= 2;
  return size;
}

uint32_t zv_scratch_settings::SlotSizeFor(uint32_t byteSize) const {
  constexpr uint32_t kPageSize = 4096;
  constexpr int kSizeClasses = 10;
  const auto wholePages = [](uint32_t bytes) { return SafeUnsignedMult(SafeCeilDivide(bytes, kPageSize), kPageSize); };
  uint32_t size = wholePages(std::max(tileBytes, byteSize));
  for (int i = 1; i < kSizeClasses && wholePages(size / 2) >= byteSize; ++i) size = wholePages(size / 2);
  return size;
}

/// Writes tiles out before memory is short, so that the threads that need memory rarely have to.
class zv_scratch::zv_scratch_thread final : private zv_thread {
 public:
  explicit zv_scratch_thread(zv_scratch& scratch) : zv_thread("zv_scratch"), fScratch(scratch) { Start(); }

  ~zv_scratch_thread() override {
    {
      const Lock lock(fScratch.fMutex);
      fStop = true;
    }
    Wake();
    Join();
  }

  void Wake() { fWake.notify_one(); }

 private:
  void Run() override {
    Lock lock(fScratch.fMutex);
    while (!fStop) {
      if (!WriteOneInBackground(lock) && !fStop) fWake.wait(lock);
    }
  }

  bool WriteOneInBackground(Lock& lock) {
    try {
      return fScratch.fResidentBytes > fScratch.ShareOfBudget(Settings().lowPercent) && fScratch.WriteOutOne(lock);
    } catch (const std::exception&) {
      // The tile has kept its memory. The error is for whoever reaches the hard limit.
      return false;
    }
  }

  zv_scratch& fScratch;
  std::condition_variable fWake;
  bool fStop = false;
};

zv_scratch::zv_scratch(const zv_directory& folder)
    : fFile(folder), fBudget(DefaultBudget()), fWriter(std::make_unique<zv_scratch_thread>(*this)) {}

zv_scratch::~zv_scratch() = default;

zv_scratch_settings zv_scratch::Settings() {
  const std::lock_guard lock(TheGlobals().mutex);
  return TheGlobals().settings;
}

void zv_scratch::SetSettings(const zv_scratch_settings& settings) {
  const std::lock_guard lock(TheGlobals().mutex);
  TheGlobals().settings = settings;
}

void zv_scratch::Start() {
  try {
    const auto folder = zv_file_system::GetSpecialDirectory(SpecialDirectory::kTemporary, IfMissing::kCreate);
    SetCurrent(std::make_shared<zv_scratch>(folder));
  } catch (const dng_exception&) {
    Stop();
  }
}

void zv_scratch::Stop() { SetCurrent(nullptr); }

std::shared_ptr<zv_scratch> zv_scratch::Current() {
  const std::lock_guard lock(TheGlobals().mutex);
  return TheGlobals().current;
}

void zv_scratch::SetMemoryBudget(int64_t bytes) {
  const auto scratch = Current();
  if (!scratch) return;
  const Lock lock(scratch->fMutex);
  scratch->fBudget = bytes >= 1 ? bytes : DefaultBudget();
}

int64_t zv_scratch::MemoryBudget() {
  const auto scratch = Current();
  if (!scratch) return INT64_MAX;
  const Lock lock(scratch->fMutex);
  return scratch->fBudget;
}

int64_t zv_scratch::ResidentBytes() {
  const auto scratch = Current();
  if (!scratch) return 0;
  const Lock lock(scratch->fMutex);
  return scratch->fResidentBytes;
}

bool zv_scratch::Purge(int64_t bytesNeeded) {
  constexpr int32_t kKeptPercent = 5;
  const auto scratch = Current();
  if (!scratch) return false;
  Lock lock(scratch->fMutex);
  const int64_t target = scratch->fBudget - std::max<int64_t>(0, bytesNeeded);
  return scratch->PurgeTo(lock, std::max(target, scratch->ShareOfBudget(kKeptPercent)));
}

bool zv_scratch::PurgeToPercent(int32_t percent) {
  const auto scratch = Current();
  if (!scratch) return false;
  Lock lock(scratch->fMutex);
  const bool reached = scratch->PurgeTo(lock, scratch->ShareOfBudget(percent < 0 ? Settings().forcedPercent : percent));
  lock.unlock();
  ReleaseSpareHeap();
  return reached;
}

int64_t zv_scratch::ShareOfBudget(int32_t percent) const {
  int64_t product = 0;
  return __builtin_mul_overflow(fBudget, percent, &product) ? INT64_MAX : product / 100;
}

void zv_scratch::Charge(uint32_t bytes) {
  const zv_scratch_settings settings = Settings();
  Lock lock(fMutex);
  fResidentBytes += bytes;
  if (settings.lowPercent < settings.hardPercent && fResidentBytes > ShareOfBudget(settings.lowPercent)) {
    fWriter->Wake();
  }
  try {
    PurgeTo(lock, ShareOfBudget(settings.hardPercent));
  } catch (...) {
    fResidentBytes -= bytes;
    throw;
  }
}

void zv_scratch::Refund(uint32_t bytes) {
  const Lock lock(fMutex);
  fResidentBytes -= bytes;
}

void zv_scratch::Admit(zv_scratch_tile& tile, uint32_t bytes) {
  const Lock lock(fMutex);
  // Whoever locks the tile to write it makes the file's copy stale; it is then written out as any other.
  tile.fInCleanQueue = tile.fState == zv_scratch_tile::State::kSaved;
  std::list<zv_scratch_tile*>& queue = tile.fInCleanQueue ? fCleanQueue : fQueue;
  tile.fPlaceInQueue = queue.insert(queue.end(), &tile);
  if (tile.fInCleanQueue) fCleanBytes += bytes;
}

void zv_scratch::Dismiss(zv_scratch_tile& tile, uint32_t bytes) {
  const Lock lock(fMutex);
  if (tile.fInCleanQueue) {
    fCleanQueue.erase(tile.fPlaceInQueue);
    fCleanBytes -= bytes;
  } else {
    fQueue.erase(tile.fPlaceInQueue);
  }
  fResidentBytes -= bytes;
}

bool zv_scratch::PurgeTo(Lock& lock, int64_t target) {
  while (fResidentBytes > target) {
    if (!WriteOutOne(lock)) return false;
  }
  return true;
}

bool zv_scratch::WriteOutOne(Lock& lock) {
  // Too few tiles that came back from the file would be the very ones in use, read again as soon as they went.
  constexpr int32_t kLeastCleanPercent = 12;
  if (fCleanBytes > ShareOfBudget(kLeastCleanPercent) && WriteOutOneOf(lock, fCleanQueue)) return true;
  return WriteOutOneOf(lock, fQueue) || WriteOutOneOf(lock, fCleanQueue);
}

// Using a tile only sets a flag on it, which keeps this system's mutex off the path of every access. A flagged tile
// is sent to the back of the queue once instead of being written, so two rounds find any tile that can be.
bool zv_scratch::WriteOutOneOf(Lock& lock, std::list<zv_scratch_tile*>& queue) {
  for (size_t turns = 2 * queue.size(); turns > 0 && !queue.empty(); --turns) {
    zv_scratch_tile& tile = *queue.front();
    queue.splice(queue.end(), queue, queue.begin());

    // A tile leaves the queue, with its mutex held, before it is destroyed: holding that mutex keeps it alive.
    Lock tileLock(tile.fMutex, std::try_to_lock);
    if (!tileLock || tile.fLockCount > 0 || std::exchange(tile.fUsedAgain, false)) continue;

    lock.unlock();
    const dng_error_code error = ErrorCodeOf([&] { tile.WriteOut(); });
    tileLock.unlock();
    lock.lock();
    if (error != kErrorNone) ThrowDngError(error, "Unable to write a tile to the scratch file");
    return true;
  }
  return false;
}
