#pragma once

// Spots are computed once, under a key that digests all on which their pixels depend: the picture, the spot itself, and
// the earlier spots that lie where it reads. A change of one spot therefore leaves all but its dependants in the cache.

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "stages/retouch/spot_entry.h"

class zv_retouch_params;
class zv_retouch_spot_cache;

/// The finished spots of one list, in its order, which it keeps from being evicted. Any thread may read it.
class zv_retouch_preserve_list {
 public:
  using Entry = std::shared_ptr<const zv_retouch_spot_entry>;

  explicit zv_retouch_preserve_list(std::shared_ptr<zv_retouch_spot_cache> cache) : fCache(std::move(cache)) {}
  zv_retouch_preserve_list(const zv_retouch_preserve_list&) = delete;
  zv_retouch_preserve_list& operator=(const zv_retouch_preserve_list&) = delete;
  ~zv_retouch_preserve_list();

  /// Spots without a source have none.
  const std::vector<Entry>& Entries() const { return fEntries; }

  /// Pastes the spots over the pixels of that level, a later one over an earlier one.
  void CopyInSpots(dng_image& image, const dng_rect& area, uint32_t level) const;
  /// A tile may reach beyond the level's bounds, where it repeats the edge; the spots on that edge are repeated too.
  void CopyInSpots(dng_pixel_buffer& tile, const dng_rect& area, uint32_t level, const dng_rect& levelBounds) const;

 private:
  friend class zv_retouch_spot_cache;

  std::shared_ptr<zv_retouch_spot_cache> fCache;
  std::vector<Entry> fEntries;
};

/// Safe for any number of threads; a spot that several need at once is computed by one of them.
class zv_retouch_spot_cache : public std::enable_shared_from_this<zv_retouch_spot_cache> {
 public:
  static constexpr uint64_t kDefaultCapacity = 50'000'000;

  /// Must be owned by a shared pointer. Preserved spots may take it beyond the capacity, which is in bytes.
  explicit zv_retouch_spot_cache(uint64_t capacity = kDefaultCapacity) : fCapacity(capacity) {}

  /// The one that renders use.
  static zv_retouch_spot_cache& Get();

  std::shared_ptr<const zv_retouch_preserve_list> ComputeRetouch(dng_host& host, const zv_retouch_base& base,
                                                                 const zv_retouch_params& spots);

  /// Evicts what nobody preserves, the least recently used first, until the rest fits.
  void Trim();
  uint64_t BytesInUse() const;

 private:
  using Entry = zv_retouch_preserve_list::Entry;
  struct Stored {
    dng_fingerprint fKey;
    Entry fEntry;
  };
  using UseList = std::list<Stored>;

  Entry FindOrCompute(const dng_fingerprint& key, const std::function<zv_retouch_spot_entry()>& compute);

  const uint64_t fCapacity;

  mutable std::mutex fMutex;
  std::condition_variable fSettled;  ///< A computation has ended, well or badly.
  UseList fStored;                   ///< The oldest first.
  /// The end of the list marks a spot that is being computed.
  std::map<dng_fingerprint, UseList::iterator> fIndex;
  uint64_t fBytesInUse = 0;
};

/// The spots on the negative's full image. The negative preserves those that it was last asked for.
std::shared_ptr<const zv_retouch_preserve_list> ComputeRetouch(dng_host& host, const zv_negative& negative,
                                                               const zv_retouch_params& spots);
