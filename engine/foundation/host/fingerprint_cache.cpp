/*
 * Keeps a process-wide, fixed-size hash table of fingerprints behind static functions. Lookup and
 * Store check that the table exists and the key is valid, then enter the table, where one mutex
 * guards both the slots and the random generator.
 */
#include "foundation/host/fingerprint_cache.h"

#include <array>
#include <atomic>
#include <mutex>
#include <random>

namespace {

/// An open-addressed table that searches a short run of slots and evicts at random within it.
class Table {
 public:
  std::optional<dng_fingerprint> Lookup(const dng_fingerprint& key) {
    const std::lock_guard lock(fMutex);
    const Slot* slot = Probe(key);
    // Probe may also return an empty slot, where the key could be stored but has not been.
    if (!slot || slot->key != key) return std::nullopt;
    return slot->value;
  }

  void Store(const dng_fingerprint& key, const dng_fingerprint& value) {
    const std::lock_guard lock(fMutex);
    Slot* slot = Probe(key);
    if (!slot) slot = &SlotOf(key, fRandom() % kProbeCount);
    *slot = {key, value};
  }

 private:
  static constexpr uint32_t kSlotCount = 8192;
  static constexpr uint32_t kProbeCount = 16;

  struct Slot {
    dng_fingerprint key;
    dng_fingerprint value;
  };

  // The run wraps at the end of the table: from slot 8190 it continues with 8191, 0, 1 and so on.
  Slot& SlotOf(const dng_fingerprint& key, uint32_t probe) { return fSlots[(key.Collapse32() + probe) % kSlotCount]; }

  /// The slot that holds the key, else the first empty one of its run, else null.
  Slot* Probe(const dng_fingerprint& key) {
    for (uint32_t probe = 0; probe < kProbeCount; ++probe) {
      Slot& slot = SlotOf(key, probe);
      // Slots are overwritten but never emptied, so a key cannot lie beyond the first empty slot
      // of its run.
      if (slot.key == key || slot.key.IsNull()) return &slot;
    }
    return nullptr;
  }

  std::mutex fMutex;
  std::minstd_rand0 fRandom;
  std::array<Slot, kSlotCount> fSlots;
};

std::atomic<Table*> gTable = nullptr;

}  // namespace

void zv_fingerprint_cache::Initialize() {
  // Allocated once and never freed. If that allocation fails the pointer stays null, and the cache
  // behaves as if never initialized.
  static Table* const table = new (std::nothrow) Table;
  gTable = table;
}

bool zv_fingerprint_cache::Exists() { return gTable != nullptr; }

std::optional<dng_fingerprint> zv_fingerprint_cache::Lookup(const dng_fingerprint& key) {
  return Exists() && key.IsValid() ? gTable.load()->Lookup(key) : std::nullopt;
}

void zv_fingerprint_cache::Store(const dng_fingerprint& key, const dng_fingerprint& value) {
  if (Exists() && key.IsValid()) gTable.load()->Store(key, value);
}
