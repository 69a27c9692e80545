/*
 * Shares table content by fingerprint through weak references, while a short queue of strong ones
 * keeps recent content alive. Both public methods hold the mutex throughout, and UseTable relies
 * on that.
 */
#include "settings/tables/table_cache.h"

dng_big_table_cache::Handle dng_big_table_cache::Extract(const dng_fingerprint& fingerprint) {
  const std::lock_guard lock(fMutex);
  const auto found = fTables.find(fingerprint);
  Handle data = found != fTables.end() ? found->second.lock() : nullptr;
  if (data) UseTable(data);
  return data;
}

dng_big_table_cache::Handle dng_big_table_cache::Add(const dng_fingerprint& fingerprint, Handle data) {
  const std::lock_guard lock(fMutex);
  // Drops entries whose content is gone; otherwise the map would grow with each new table.
  std::erase_if(fTables, [](const auto& entry) { return entry.second.expired(); });
  Handle::weak_type& entry = fTables[fingerprint];
  if (Handle known = entry.lock()) data = std::move(known);
  entry = data;
  UseTable(data);
  return data;
}

void dng_big_table_cache::UseTable(const Handle& data) {
  // Removing the handle first moves a repeated table to the newest place instead of filling two.
  std::erase(fRecent, data);
  fRecent.push_back(data);
  if (fRecent.size() > kRecentCount) fRecent.pop_front();
}
