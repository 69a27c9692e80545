/*
 * Keeps images and other values under fingerprints, each in a list with the least recently used at
 * the front. `LookupEntry` hands out a pointer whose deleter reports the end of the use, which
 * measures the image and moves its record to the back. Idle images are evicted during lookups,
 * while values are trimmed as new ones are kept. One mutex guards both lists, their byte counts
 * and the ring of questions.
 */
#include "render/cache/result_cache.h"

#include <algorithm>
#include <atomic>

#include "render/cache/entry.h"

namespace {

/// Takes in the image's shape, so that a careless fingerprint cannot give anyone an image of another.
dng_fingerprint Key(const dng_fingerprint& fingerprint, const zv_cache_image_spec& spec) {
  // `fMinCellPixels` is left out, so requests that differ only in it share an entry, with the cell
  // size that the first of them chose.
  dng_md5_printer printer;
  printer.Process(fingerprint);
  printer.ProcessValues(spec.fBounds.t, spec.fBounds.l, spec.fBounds.b, spec.fBounds.r, spec.fPixelType, spec.fPlanes);
  return printer.Result();
}

uint64_t ResidentBytes(zv_cache_stage_entry& entry) {
  const zv_memory_usage usage = entry.Image().MemoryStats();
  return usage.fBookkeepingBytes + usage.fMemoryBytes;
}

}  // namespace

uint32_t AssignCacheKindID() {
  static std::atomic<uint32_t> lastID = 0;
  return ++lastID;
}

zv_stage_result_cache& zv_stage_result_cache::Get() {
  // Never destroyed: its images would outlive the scratch system, and its users may outlive it.
  static auto* const cache = new zv_stage_result_cache;
  return *cache;
}

std::shared_ptr<zv_cache_stage_entry> zv_stage_result_cache::LookupEntry(const dng_fingerprint& fingerprint,
                                                                         const zv_cache_image_spec& spec) {
  const dng_fingerprint key = Key(fingerprint, spec);
  std::unique_lock lock(fMutex);
  auto record = std::find_if(fRecords.begin(), fRecords.end(), [&](const Record& each) { return each.fKey == key; });
  // A new record goes to the back; one that is found keeps its place until its use ends.
  if (record == fRecords.end()) record = fRecords.insert(record, {key, std::make_shared<zv_cache_stage_entry>(spec)});
  // Counted before `Evict`, which would otherwise be free to drop the very record asked for.
  ++record->fUseCount;
  Evict();
  // Given up before the pointer is made: if that fails, the deleter runs at once and takes the
  // mutex itself. The iterator stays valid because list records do not move and one in use is not
  // erased.
  lock.unlock();
  return {record->fEntry.get(), [this, record](zv_cache_stage_entry*) { ReleaseEntryUse(record); }};
}

bool zv_stage_result_cache::IsAskedAgain(const dng_fingerprint& fingerprint, const zv_cache_image_spec& spec) {
  const dng_fingerprint key = Key(fingerprint, spec);
  const std::lock_guard lock(fMutex);
  if (std::ranges::find(fQuestions, key) != fQuestions.end()) return true;
  // The ninth new question overwrites the first. A repeated one returns above and does not renew
  // its place.
  fQuestions[fNextQuestion++ % kRememberedQuestions] = key;
  return std::ranges::any_of(fRecords, [&](const Record& record) { return record.fKey == key; });
}

void zv_stage_result_cache::ReleaseEntryUse(Records::iterator record) {
  const std::lock_guard lock(fMutex);
  if (--record->fUseCount > 0) return;
  record->fBytes = ResidentBytes(*record->fEntry);
  fRecords.splice(fRecords.end(), fRecords, record);
}

// The caller holds the mutex. Images in use are measured again, since they may have grown; they
// count towards the limits but are passed over. Under the default limits, 30 idle images of 10 MiB
// make 300 MiB, and five go, leaving 25 images and 250 MiB.
void zv_stage_result_cache::Evict() {
  if (fRecords.size() <= fLimits.fMinImages) return;
  uint64_t bytes = 0;
  for (Record& record : fRecords) {
    if (record.fUseCount > 0) record.fBytes = ResidentBytes(*record.fEntry);
    bytes += record.fBytes;
  }
  const auto overLimit = [&] {
    return fRecords.size() > fLimits.fMinImages && (fRecords.size() > fLimits.fMaxImages || bytes > fLimits.fMaxBytes);
  };
  for (auto record = fRecords.begin(); record != fRecords.end() && overLimit();) {
    if (record->fUseCount > 0) {
      ++record;
    } else {
      bytes -= record->fBytes;
      record = fRecords.erase(record);
    }
  }
}

std::shared_ptr<const void> zv_stage_result_cache::FindValue(const dng_fingerprint& key) {
  const std::lock_guard lock(fMutex);
  const auto value = std::ranges::find(fValues, key, &Value::fKey);
  if (value == fValues.end()) return nullptr;
  fValues.splice(fValues.end(), fValues, value);
  // The caller shares ownership, so the value outlasts its removal from the list.
  return value->fValue;
}

void zv_stage_result_cache::KeepValue(const dng_fingerprint& key, std::shared_ptr<const void> value, uint64_t bytes) {
  std::list<Value> dropped;  // Destroyed once the lock is given back.
  const std::lock_guard lock(fMutex);
  if (const auto old = std::ranges::find(fValues, key, &Value::fKey); old != fValues.end()) {
    fValueBytes -= old->fBytes;
    dropped.splice(dropped.end(), fValues, old);
  }
  // The old value is gone by now even if the new one is too large to keep.
  if (bytes > fLimits.fMaxValueBytes) return;
  fValues.push_back({key, std::move(value), bytes});
  fValueBytes += bytes;
  // The new value fits the limit by itself, so the loop ends before it reaches it.
  while (fValueBytes > fLimits.fMaxValueBytes) {
    fValueBytes -= fValues.front().fBytes;
    dropped.splice(dropped.end(), fValues, fValues.begin());
  }
}

// Entries in use stay, and so do the remembered questions: a result asked about before still
// counts as asked again.
void zv_stage_result_cache::Purge() {
  std::list<Value> dropped;
  const std::lock_guard lock(fMutex);
  fRecords.remove_if([](const Record& record) { return record.fUseCount == 0; });
  dropped.swap(fValues);
  fValueBytes = 0;
}

size_t zv_stage_result_cache::ImageCount() const {
  const std::lock_guard lock(fMutex);
  return fRecords.size();
}

void PurgeStageResultCache() { zv_stage_result_cache::Get().Purge(); }
