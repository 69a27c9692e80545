#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "foundation/core/fingerprint.h"
#include "render/cache/image_spec.h"

class zv_cache_stage_entry;

/// Idle results are evicted, oldest first, while there are more than `fMaxImages` or they take more than `fMaxBytes`,
/// but never below `fMinImages`.
struct zv_cache_limits {
  size_t fMinImages = 25;
  size_t fMaxImages = 50;
  uint64_t fMaxBytes = 256 << 20;
};

/// Keeps the results of costly pipes under the fingerprint of all that went into them, for later renders to find.
class zv_stage_result_cache {
 public:
  /// The one that renders share.
  static zv_stage_result_cache& Get();

  explicit zv_stage_result_cache(const zv_cache_limits& limits = {}) : fLimits(limits) {}

  /// Finds or makes the entry. It is in use, and safe from eviction, while the pointer or a copy of it lives.
  std::shared_ptr<zv_cache_stage_entry> LookupEntry(const dng_fingerprint& fingerprint,
                                                    const zv_cache_image_spec& spec);

  /// Drops every result that is not in use.
  void Purge();

  size_t ImageCount() const;

 private:
  struct Record {
    dng_fingerprint fKey;
    std::shared_ptr<zv_cache_stage_entry> fEntry;
    uint32_t fUseCount = 0;
    uint64_t fBytes = 0;  ///< As last measured.
  };
  using Records = std::list<Record>;

  void ReleaseEntryUse(Records::iterator record);
  void Evict();

  const zv_cache_limits fLimits;
  mutable std::mutex fMutex;
  Records fRecords;  ///< The least recently used first. They are so few that a search is as quick as an index.
};

/// For when a picture is closed.
void PurgeStageResultCache();
