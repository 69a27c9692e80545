/*
 * Adapts the profile manager and the store of per-lens defaults to the table of function pointers
 * that the settings call. The functions hold no state of their own and ask the managers afresh on
 * each call, so the table can be built before those exist.
 */
#include "geometry/lens/setup_lookups.h"

#include "geometry/lens/lens_profile_defaults.h"
#include "geometry/lens/lens_profile_manager.h"

namespace {

bool LookupProfileId(const zv_lens_profile_id& id, zv_lens_profile_id& found) {
  return zv_lens_profile_manager::IsInitialized() && zv_lens_profile_manager::Get().LookupProfileId(id, found);
}

std::shared_ptr<const zv_lens_profile_match_key> MatchKeyOf(const zv_negative& negative) {
  return std::make_shared<const zv_lens_profile_match_key>(negative);
}

zv_lens_profile_id FindBestMatch(const zv_lens_profile_match_key& key) {
  return zv_lens_profile_manager::Get().FindBestMatch(key);
}

// Leaves the selection untouched when it returns false, and copies just the selection out of the
// stored default.
bool FindLensDefault(const zv_lens_profile_match_key& key, zv_lens_profile_selection& selection) {
  zv_lens_profile_default stored;
  if (!zv_lens_profile_default_manager::IsInitialized() || !zv_lens_profile_default_manager::Get().Find(key, stored))
    return false;
  selection = stored.fSelection;
  return true;
}

}  // namespace

zv_lens_profile_lookups DatabaseLensProfileLookups() {
  return {.fLookupProfileId = LookupProfileId,
          .fMatchKey = MatchKeyOf,
          .fFindBestMatch = FindBestMatch,
          .fFindLensDefault = FindLensDefault,
          .fIsUsable = IsLensProfileUsable};
}
