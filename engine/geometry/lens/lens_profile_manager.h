#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/rect.h"
#include "geometry/lens/interpolation.h"
#include "geometry/lens/lens_profile_db.h"
#include "geometry/lens/match_key.h"

class zv_negative;
class zv_warp_transform;

/// A hash table of short lists, the most recently found or added first. A full list forgets its last entry.
template <class Key, class Value, class Hash>
class zv_lens_profile_cache : dng_uncopyable {
 public:
  zv_lens_profile_cache(uint32_t bucketBits, uint32_t perBucket)
      : fPerBucket(perBucket), fBuckets(size_t(1) << std::max(bucketBits, 2u)) {}

  bool Find(const Key& key, Value& value) {
    auto& bucket = BucketOf(key);
    for (auto entry = bucket.begin(); entry != bucket.end(); ++entry) {
      if (entry->first == key) {
        bucket.splice(bucket.begin(), bucket, entry);
        value = bucket.front().second;
        return true;
      }
    }
    return false;
  }
  void Insert(const Key& key, const Value& value) {
    auto& bucket = BucketOf(key);
    if (fPerBucket != 0 && bucket.size() >= fPerBucket) bucket.pop_back();
    bucket.emplace_front(key, value);
  }
  void Erase(const Key& key) {
    for (auto& bucket : fBuckets) bucket.remove_if([&](const auto& entry) { return entry.first == key; });
  }
  void Clear() {
    for (auto& bucket : fBuckets) bucket.clear();
  }
  size_t BucketCount() const { return fBuckets.size(); }

 private:
  std::list<std::pair<Key, Value>>& BucketOf(const Key& key) { return fBuckets[Hash()(key) & (fBuckets.size() - 1)]; }

  uint32_t fPerBucket;
  std::vector<std::list<std::pair<Key, Value>>> fBuckets;
};

/// The automatic lateral CA of one picture is kept under the picture's identity.
struct zv_auto_ca_key {
  dng_fingerprint fDigest;
  uint32_t fHash = 0;

  explicit zv_auto_ca_key(const dng_fingerprint& digest) : fDigest(digest), fHash(digest.Collapse32()) {}
  bool operator==(const zv_auto_ca_key& other) const { return fDigest == other.fDigest; }
};

/// The process's one door to lens profiles: their database, with caches of lookups, interpolated nodes and the
/// automatic lateral CA of recent pictures in front of it, all under one lock.
class zv_lens_profile_manager : dng_uncopyable {
 public:
  static constexpr uint32_t kAutoCAWarps = 200;

  /// Once, at start-up; again raises.
  static void Initialize();
  /// Raises before Initialize.
  static zv_lens_profile_manager& Get();
  static bool IsInitialized();

  std::unique_ptr<zv_lens_profile> GetProfile(const zv_lens_profile_id& id);
  bool GetProfileInfo(const zv_lens_profile_id& id, zv_lens_profile_info& info);
  /// The database's identity of the same profile.
  bool LookupProfileId(const zv_lens_profile_id& id, zv_lens_profile_id& found);
  zv_lens_profile_id FindBestMatch(const zv_lens_profile_match_key& key);
  std::unique_ptr<zv_lens_profile_node> GetInterpolatedNode(const zv_lens_profile_interpolator_key& key,
                                                            const zv_lens_profile& profile);

  void AddAutoCAWarp(const zv_auto_ca_key& key, const zv_warp_transform& warp);
  /// A copy of the stored warp.
  std::unique_ptr<zv_warp_transform> FindAutoCAWarp(const zv_auto_ca_key& key);
  /// So that the next request for each picture measures it again.
  void ForgetAutoCAWarps();

  /// Pixels per millimetre of the camera's sensor from the built-in table, (0, 0) when it has none. Takes no lock.
  dng_point_real64 LookupSensorResolution(const zv_negative& negative, bool& preferTable) const;

  /// Reads the folders again, and forgets what the caches hold.
  bool Refresh();

 private:
  struct Caches;

  zv_lens_profile_manager();
  ~zv_lens_profile_manager();

  int32_t FindProfileIndex(const zv_lens_profile_id& id);
  void RefreshIfPending();
  bool RefreshLocked();

  std::recursive_mutex fMutex;
  std::unique_ptr<Caches> fCaches;
  zv_lens_profile_db fDB;
  bool fRefreshPending = true;
};

/// The profile, when it serves a picture of the negative's kind; null otherwise and on every failure.
std::unique_ptr<zv_lens_profile> FindLensProfileForNegative(const zv_lens_profile_id& id, const zv_negative& negative);
bool IsLensProfileUsable(const zv_lens_profile_id& id, const zv_lens_profile_match_key& key);
