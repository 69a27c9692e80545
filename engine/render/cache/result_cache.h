#pragma once

#include <array>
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
  /// Of the values that are not images, which go oldest first beyond it.
  uint64_t fMaxValueBytes = 64 << 20;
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

  /// Whether the result is kept, or was asked about among the last few times; notes that it is asked about now. A
  /// result that the next render seldom shares is worth keeping only once a render has asked for it twice.
  bool IsAskedAgain(const dng_fingerprint& fingerprint, const zv_cache_image_spec& spec);

  /// A value that is not an image, such as what a stage found in one tile that the next render of a series finds
  /// again; null unless kept.
  std::shared_ptr<const void> FindValue(const dng_fingerprint& key);
  /// Keeps it under the key, in place of any kept there before. A value larger than the limit is not kept.
  void KeepValue(const dng_fingerprint& key, std::shared_ptr<const void> value, uint64_t bytes);

  /// Drops every result that is not in use, and every value.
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

  struct Value {
    dng_fingerprint fKey;
    std::shared_ptr<const void> fValue;
    uint64_t fBytes = 0;
  };

  void ReleaseEntryUse(Records::iterator record);
  void Evict();

  /// As many as a render asks about.
  static constexpr size_t kRememberedQuestions = 8;

  const zv_cache_limits fLimits;
  mutable std::mutex fMutex;
  Records fRecords;  ///< The least recently used first. They are so few that a search is as quick as an index.
  std::array<dng_fingerprint, kRememberedQuestions> fQuestions;  ///< A ring, of keys.
  size_t fNextQuestion = 0;
  std::list<Value> fValues;  ///< The least recently used first.
  uint64_t fValueBytes = 0;
};

/// For when a picture is closed.
void PurgeStageResultCache();
