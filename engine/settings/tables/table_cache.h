#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/core/fingerprint.h"

struct dng_big_table_data;

/// Finds by fingerprint the content that some table still holds, and holds the most recently used itself.
class dng_big_table_cache {
 public:
  using Handle = std::shared_ptr<const dng_big_table_data>;

  static constexpr size_t kRecentCount = 5;

  /// Null when it is not there.
  Handle Extract(const dng_fingerprint& fingerprint);
  /// Returns the content to use: what was already there under that fingerprint, else `data`.
  Handle Add(const dng_fingerprint& fingerprint, Handle data);

 private:
  void UseTable(const Handle& data);

  std::mutex fMutex;
  std::map<dng_fingerprint, Handle::weak_type> fTables;
  std::deque<Handle> fRecent;  ///< Oldest first.
};
