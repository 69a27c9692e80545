/*
 * Compares two lists of retouch spots and collects the rectangles where the rendered pixels may
 * differ. Equal spots are paired first. A walk through both lists in step then reports the spots
 * without a partner, and the paired ones that read from an area already reported. Pairs whose
 * order has changed are broken up on the way.
 */
#include "stages/retouch/changed_areas.h"

#include <algorithm>
#include <optional>

#include "negative/engine_negative.h"
#include "settings/retouch/retouch_params.h"
#include "stages/retouch/spot_geometry.h"

namespace {

struct zv_retouch_temp_spot {
  // Points into the caller's parameters, which must outlive the list.
  const zv_retouch_area* fSpot;
  std::optional<size_t> fPartner = {};  ///< Its place in the other list.
};

using WorkingList = std::vector<zv_retouch_temp_spot>;

/// Spots without a source change no pixels.
WorkingList RenderedSpots(const zv_retouch_params& spots) {
  WorkingList list;
  for (const zv_retouch_area& spot : spots.Areas()) {
    if (spot.HasSource()) list.push_back({&spot});
  }
  return list;
}

/// Pairs equal spots; where several are alike, in the order of the lists.
void MatchSpots(WorkingList& old, WorkingList& current) {
  for (size_t a = 0; a < old.size(); ++a) {
    const auto same = std::ranges::find_if(
        current, [&](const zv_retouch_temp_spot& other) { return !other.fPartner && *other.fSpot == *old[a].fSpot; });
    if (same == current.end()) continue;
    same->fPartner = a;
    old[a].fPartner = static_cast<size_t>(same - current.begin());
  }
}

/// Two pairs have changed their order: the one that moved further counts as removed and added.
void BreakCrossing(WorkingList& old, size_t a, WorkingList& current, size_t b) {
  const auto moved = [](size_t from, size_t to) { return std::max(from, to) - std::min(from, to); };
  // From A B C to B C A, A moved by 2 and B by 1, so A's pair is broken and B and C stay paired.
  // On a tie, the pair of `a` goes.
  const size_t broken = moved(a, *old[a].fPartner) < moved(b, *current[b].fPartner) ? *current[b].fPartner : a;
  // Comes first because it needs the index that the next line clears.
  current[*old[broken].fPartner].fPartner.reset();
  old[broken].fPartner.reset();
}

}  // namespace

std::vector<dng_rect> ChangedAreas(dng_host& host, const zv_negative& negative, const zv_retouch_params& before,
                                   const zv_retouch_params& after, uint32_t level) {
  WorkingList old = RenderedSpots(before), current = RenderedSpots(after);
  MatchSpots(old, current);

  std::vector<dng_rect> changed;
  const auto footprint = [&](const zv_retouch_temp_spot& spot) {
    return zv_spot_footprint(host, negative, *spot.fSpot, level);
  };
  // The partner of a spot still ahead is itself still ahead. So once one list has run out, the
  // rest of the other has no partners, and neither index is used past its end.
  for (size_t a = 0, b = 0; a < old.size() || b < current.size();) {
    if (a < old.size() && !old[a].fPartner) {
      changed.push_back(footprint(old[a++]).fBounds);
    } else if (!current[b].fPartner) {
      changed.push_back(footprint(current[b++]).fBounds);
    } else if (old[a].fPartner == b) {
      const zv_spot_footprint kept = footprint(current[b]);
      // Adding the spot passes the change on: a later one that reads from it is then found too.
      if (std::ranges::any_of(changed, [&](const dng_rect& area) { return kept.Reads(area); })) {
        changed.push_back(kept.fBounds);
      }
      ++a, ++b;
    } else {
      BreakCrossing(old, a, current, b);
    }
  }

  // Clipped last, so that the test above compares with whole bounds.
  for (dng_rect& area : changed) area = area & negative.GetLevelBounds(level);
  return changed;
}
