#pragma once

// What is expensive to work out from a picture, and is kept from one render to the next. The code that computes a
// value also declares its entry, as a type of its own:
//
//   struct GrainEntry : zv_keyed_entry<dng_fingerprint, std::unique_ptr<dng_image>> {};
//
//   return negative.RenderCaches().Run<GrainEntry>([&](GrainEntry& entry) {
//     entry.Update(key, [&] { return ComputeGrain(host, negative, adjust); });
//     return entry.Value()->Clone();
//   });

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/threads/serializer.h"

/// A value that is computed again whenever its key changes.
template <class KeyType, class ValueType>
class zv_keyed_entry {
 public:
  /// Calls `compute` if there is no value yet, or if the key differs and `keepStale` is clear; returns whether it did.
  /// A failure leaves the entry as it was.
  template <class Compute>
  bool Update(const KeyType& key, Compute&& compute, bool keepStale = false) {
    if (fContent && (keepStale || fContent->first == key)) return false;
    ValueType value = compute();
    fContent.emplace(key, std::move(value));
    ++fGeneration;
    return true;
  }

  bool HasValue() const { return fContent.has_value(); }
  const KeyType& Key() const { return fContent->first; }
  const ValueType& Value() const { return fContent->second; }
  /// How often the value has been computed; serves as the key of what is derived from it.
  uint64_t Generation() const { return fGeneration; }

 private:
  std::optional<std::pair<KeyType, ValueType>> fContent;
  uint64_t fGeneration = 0;
};

/// A value that depends on the picture alone. A computation that fails is tried again by the next request.
template <class ValueType>
class zv_once_entry {
 public:
  template <class Compute>
  const ValueType& Get(Compute&& compute) {
    if (!fValue) fValue.emplace(compute());
    return *fValue;
  }

 private:
  std::optional<ValueType> fValue;
};

/// Holds one object of every entry type that has been asked for, each behind a serializer of its own.
class zv_render_caches {
 public:
  /// Calls `task` with the entry, which is default-constructed on first use, and returns a copy of the result: nothing
  /// that points into an entry may leave its task. Tasks of one entry run one at a time, those of different entries at
  /// once. A task may run others, also on its own entry.
  template <class Entry, class Task>
  auto Run(Task&& task) {
    const std::shared_ptr<Slot> slot = FindSlot(typeid(Entry), &MakeSlot<Entry>);
    return slot->fSerializer.Run([&] { return task(static_cast<SlotOf<Entry>&>(*slot).fEntry); });
  }

  /// For an entry derived from zv_once_entry.
  template <class Entry, class Compute>
  auto Once(Compute&& compute) {
    return Run<Entry>([&](Entry& entry) { return entry.Get(compute); });
  }

  template <class Entry>
  bool IsRunningOnThisThread() {
    return FindSlot(typeid(Entry), &MakeSlot<Entry>)->fSerializer.IsRunningOnCurrentThread();
  }

  /// Drops every entry. One that is in use goes when its task ends.
  void Clear();

 private:
  struct Slot {
    virtual ~Slot() = default;
    zv_serializer fSerializer;
  };
  template <class Entry>
  struct SlotOf : Slot {
    Entry fEntry{};
  };
  template <class Entry>
  static std::shared_ptr<Slot> MakeSlot() {
    return std::make_shared<SlotOf<Entry>>();
  }

  std::shared_ptr<Slot> FindSlot(const std::type_info& type, std::shared_ptr<Slot> (*make)());

  std::mutex fMutex;
  std::vector<std::pair<const std::type_info*, std::shared_ptr<Slot>>> fSlots;
};
