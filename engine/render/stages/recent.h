#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "foundation/core/fingerprint.h"

/// The values most recently asked for, by their keys. Pipes are built afresh for every move of a slider, and both
/// passes of a move, or the moves before, mostly ask for the same ones. Each is made by the first that asks for it,
/// outside the lock, so that renders on other threads need not wait for it; one that asks for it meanwhile, such as
/// the screen's final pass while the intermediate pass builds its pipe, waits for it rather than makes it again.
template <typename Value, size_t kCapacity>
class zv_recent_values {
 public:
  /// `make()` gives a new `std::shared_ptr<const Value>`.
  template <typename Make>
  std::shared_ptr<const Value> Get(const dng_fingerprint& key, Make make) {
    const std::shared_ptr<Slot> slot = SlotOf(key);
    std::call_once(slot->fMade, [&] {
      slot->fValue = make();
      slot->fReady.store(true, std::memory_order_release);
    });
    return slot->fValue;
  }

  /// The value of the key if it has been made; null if not yet, and nothing is made or waited for.
  std::shared_ptr<const Value> Find(const dng_fingerprint& key) {
    std::shared_ptr<Slot> slot;
    {
      const std::lock_guard lock(fMutex);
      const auto found = std::ranges::find(fEntries, key, &Entry::fKey);
      if (found == fEntries.end()) return nullptr;
      slot = found->fSlot;
    }
    return slot->fReady.load(std::memory_order_acquire) ? slot->fValue : nullptr;
  }

 private:
  struct Slot {
    std::once_flag fMade;
    std::shared_ptr<const Value> fValue;
    std::atomic<bool> fReady = false;
  };

  struct Entry {
    dng_fingerprint fKey;
    std::shared_ptr<Slot> fSlot;
  };

  std::shared_ptr<Slot> SlotOf(const dng_fingerprint& key) {
    const std::lock_guard lock(fMutex);
    if (const auto found = std::ranges::find(fEntries, key, &Entry::fKey); found != fEntries.end()) {
      std::rotate(fEntries.begin(), found, found + 1);
    } else {
      fEntries.push_front({key, std::make_shared<Slot>()});
      if (fEntries.size() > kCapacity) fEntries.pop_back();
    }
    return fEntries.front().fSlot;
  }

  std::mutex fMutex;
  std::deque<Entry> fEntries;  ///< The most recent first.
};
