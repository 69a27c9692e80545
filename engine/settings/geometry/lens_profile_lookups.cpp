/*
 * Holds the one table of functions through which lens-profile setups reach the profile database,
 * copied on installation and refused to readers before that.
 */
#include "settings/geometry/lens_profile_lookups.h"

#include "foundation/core/errors.h"

namespace {

constinit zv_lens_profile_lookups gLookups;

}  // namespace

void InstallLensProfileLookups(const zv_lens_profile_lookups& lookups) {
  Require(lookups.fLookupProfileId && lookups.fMatchKey && lookups.fFindBestMatch && lookups.fFindLensDefault &&
              lookups.fIsUsable,
          "A lens-profile lookup is missing");
  gLookups = lookups;
}

const zv_lens_profile_lookups& LensProfileLookups() {
  // Installation demands all the entries, so testing one is enough.
  Require(gLookups.fLookupProfileId != nullptr, "The lens-profile lookups are not installed");
  return gLookups;
}
