/*
 * Turns a list of spots into finished pixels, keeps them in a cache, and pastes them into images
 * or tiles. ComputeRetouch walks the spots in order, chains into each key the keys of the earlier
 * spots that bear on it, and has FindOrCompute fetch or make the entry. One mutex guards the
 * index, the use list and the byte count, but no spot is computed while it is held. The returned
 * list holds a reference to each entry, and Trim evicts only entries that nobody else holds.
 */
#include "stages/retouch/spot_cache.h"

#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "settings/retouch/retouch_params.h"
#include "stages/retouch/spot_geometry.h"

namespace {

/// Other renders may be waiting for the spot, so its computation must not give way to them.
class UrgentScope : dng_uncopyable {
 public:
  explicit UrgentScope(dng_abort_sniffer* sniffer) : fSniffer(sniffer), fSaved(sniffer ? sniffer->Priority() : 0) {
    if (fSniffer) fSniffer->SetPriority(dng_abort_sniffer::kHighestPriority);
  }
  ~UrgentScope() {
    if (fSniffer) fSniffer->SetPriority(fSaved);
  }

 private:
  dng_abort_sniffer* fSniffer;
  int32_t fSaved;
};

/// The key of a spot on which no other has a bearing. The spots outlive their pictures, and the identity of the base
/// settles its pixels, its levels and the neutral colour that a heal weighs by; the shapes follow from the bounds, the
/// crop's aspect and the spot itself.
dng_fingerprint OwnKey(const zv_retouch_base& base, const zv_retouch_area& spot) {
  zv_retouch_params alone;
  alone.AddArea(spot);
  return CacheKey(base.fIdentity, base.fImage.Bounds(), base.fNegative.LevelBounds(0),
                  base.fNegative.DefaultCropAspectRatio(), alone.Fingerprint());
}

/// A neighbour counts also when the two share no more than a pixel of a reduced level.
bool DependsOn(const zv_spot_footprint& footprint, const dng_rect& earlier) {
  // A pixel of the smallest level covers 32 by 32 full-size ones, so a neighbour 10 pixels away
  // can share one with this spot, and a change of it must change this key too.
  return footprint.Reads(earlier) ||
         (footprint.fBounds.Padded(zv_retouch_spot_entry::kLevelReach) & earlier).NotEmpty();
}

/// Moves the sides of `rect` that lie on the picture's edge out to those of `area`.
dng_rect ExtendedOverEdges(const dng_rect& rect, const dng_rect& picture, const dng_rect& area) {
  const dng_rect wide = rect | area;
  return {rect.t == picture.t ? wide.t : rect.t, rect.l == picture.l ? wide.l : rect.l,
          rect.b == picture.b ? wide.b : rect.b, rect.r == picture.r ? wide.r : rect.r};
}

struct RetouchEntry : zv_keyed_entry<dng_fingerprint, std::shared_ptr<const zv_retouch_preserve_list>> {};

}  // namespace

zv_retouch_preserve_list::~zv_retouch_preserve_list() {
  // The references must go first, since Trim skips an entry that anyone besides the cache still
  // holds.
  fEntries.clear();
  fCache->Trim();
}

void zv_retouch_preserve_list::CopyInSpots(dng_image& image, const dng_rect& area, uint32_t level) const {
  for (const Entry& entry : fEntries) {
    const dng_image* spot = entry->fImages.at(level).get();
    const dng_rect overlap = spot ? spot->Bounds() & area & image.Bounds() : dng_rect();
    if (overlap.NotEmpty()) image.CopyArea(*spot, overlap, 0, spot->Planes());
  }
}

void zv_retouch_preserve_list::CopyInSpots(dng_pixel_buffer& tile, const dng_rect& area, uint32_t level,
                                           const dng_rect& levelBounds) const {
  for (const Entry& entry : fEntries) {
    const dng_image* spot = entry->fImages.at(level).get();
    // On a picture 100 wide, a spot from 90 to 100 and a tile from 80 to 108 overlap from 90 to
    // 108: the right side lies on the edge and moves out, the left one stays. Get then repeats the
    // spot's last column over the rest.
    const dng_rect overlap = spot ? ExtendedOverEdges(spot->Bounds(), levelBounds, area) & area : dng_rect();
    if (overlap.IsEmpty()) continue;
    dng_pixel_buffer part = tile.View(overlap, 0, spot->Planes());
    spot->Get(part, EdgeOption::kRepeat);
  }
}

zv_retouch_spot_cache& zv_retouch_spot_cache::Get() {
  // A shared pointer must own the cache for shared_from_this to work. Each list holds a reference
  // too, so the cache is still there when the last list trims it.
  static const auto cache = std::make_shared<zv_retouch_spot_cache>();
  return *cache;
}

std::shared_ptr<const zv_retouch_preserve_list> zv_retouch_spot_cache::ComputeRetouch(dng_host& host,
                                                                                      const zv_retouch_base& base,
                                                                                      const zv_retouch_params& spots) {
  struct Applied {
    dng_rect fBounds;
    dng_fingerprint fKey;
    const zv_retouch_spot_entry* fEntry;
  };
  std::vector<Applied> applied;
  auto list = std::make_shared<zv_retouch_preserve_list>(shared_from_this());

  for (const zv_retouch_area& spot : spots.Areas()) {
    host.SniffForAbort();
    if (!spot.HasSource()) continue;
    const zv_spot_footprint footprint(host, base.fNegative, spot);
    dng_fingerprint key = OwnKey(base, spot);
    // Bare pointers will do, because the list being built holds every entry they point to.
    std::vector<const zv_retouch_spot_entry*> dependencies;
    for (const Applied& earlier : applied) {
      if (!DependsOn(footprint, earlier.fBounds)) continue;
      // The earlier key already contains those of its own dependencies, so a change runs down the
      // chain: if C reads B and B reads A, a new A gives all three new keys.
      key = CacheKey(key, earlier.fKey);
      dependencies.push_back(earlier.fEntry);
    }

    list->fEntries.push_back(FindOrCompute(key, [&] {
      const UrgentScope urgent(host.Sniffer());
      return RetouchSpot(host, base, spot, footprint, dependencies);
    }));
    applied.push_back({footprint.fBounds, key, list->fEntries.back().get()});
  }
  Trim();
  return list;
}

zv_retouch_spot_cache::Entry zv_retouch_spot_cache::FindOrCompute(
    const dng_fingerprint& key, const std::function<zv_retouch_spot_entry()>& compute) {
  std::unique_lock lock(fMutex);
  // Searches afresh after every wait, since by then the entry may be stored, still in the making,
  // or gone after a failure. In the last case the loop ends and this thread computes it.
  for (auto found = fIndex.find(key); found != fIndex.end(); found = fIndex.find(key)) {
    if (found->second != fStored.end()) {
      fStored.splice(fStored.end(), fStored, found->second);
      return found->second->fEntry;
    }
    fSettled.wait(lock);
  }

  // Claims the key before the lock is released, so that later callers wait instead of computing
  // the same spot.
  const auto slot = fIndex.emplace(key, fStored.end()).first;
  lock.unlock();
  // The node is built without the lock. Splicing moves it without allocating and keeps its
  // iterator valid, so nothing can fail between filling the slot and storing the entry.
  UseList fresh;
  try {
    fresh.push_back({key, std::make_shared<const zv_retouch_spot_entry>(compute())});
  } catch (...) {
    lock.lock();
    // Without this the claim would stand for good and those waiting for it would never get past
    // it.
    fIndex.erase(slot);
    fSettled.notify_all();
    throw;
  }

  lock.lock();
  slot->second = fresh.begin();
  fStored.splice(fStored.end(), fresh);
  fBytesInUse += fStored.back().fEntry->Size();
  fSettled.notify_all();
  return fStored.back().fEntry;
}

void zv_retouch_spot_cache::Trim() {
  const std::scoped_lock lock(fMutex);
  for (auto stored = fStored.begin(); stored != fStored.end() && fBytesInUse > fCapacity;) {
    // A count of one is the cache's own reference. Held entries are passed over, so the loop may
    // end with the total still above the capacity.
    if (stored->fEntry.use_count() > 1) {
      ++stored;
      continue;
    }
    fBytesInUse -= stored->fEntry->Size();
    fIndex.erase(stored->fKey);
    stored = fStored.erase(stored);
  }
}

uint64_t zv_retouch_spot_cache::BytesInUse() const {
  const std::scoped_lock lock(fMutex);
  return fBytesInUse;
}

std::shared_ptr<const zv_retouch_preserve_list> ComputeRetouch(dng_host& host, const zv_negative& negative,
                                                               const zv_retouch_params& spots) {
  return negative.RenderCaches().Run<RetouchEntry>([&](RetouchEntry& entry) {
    entry.Update(spots.Fingerprint(), [&] {
      return zv_retouch_spot_cache::Get().ComputeRetouch(host, zv_retouch_base::FullImage(negative), spots);
    });
    return entry.Value();
  });
}
