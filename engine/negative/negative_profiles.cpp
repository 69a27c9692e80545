// The list of camera profiles of dng_negative.

#include <algorithm>
#include <utility>

#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"

namespace {

using ProfileList = std::vector<std::unique_ptr<dng_camera_profile>>;

// The earliest match in list order wins, and null means none. The list keeps ownership, so the
// pointer dies with the profile's removal.
const dng_camera_profile* FirstWhere(const ProfileList& profiles, auto test) {
  const auto found = std::ranges::find_if(profiles, [&](const auto& profile) { return test(*profile); });
  return found == profiles.end() ? nullptr : found->get();
}

// Compares the versions of all profiles whose names start with the base of `name`. On a tie the
// earlier one stays: of versions 1, 3 and 3 the first 3 is returned.
const dng_camera_profile* NewestVersionOf(const ProfileList& profiles, const dng_string& name) {
  const dng_string base = SplitCameraProfileName(name).fBase;
  const dng_camera_profile* newest = nullptr;
  int32_t newestVersion = INT32_MIN;
  for (const auto& profile : profiles) {
    if (!profile->Name().StartsWith(base)) continue;
    if (const int32_t version = SplitCameraProfileName(profile->Name()).fVersion; version > newestVersion) {
      newest = profile.get();
      newestVersion = version;
    }
  }
  return newest;
}

/// The successor counts as part of the file if the old one did, and so is saved with it.
void Supersede(ProfileList& profiles, ProfileList::iterator old, dng_camera_profile& successor) {
  if ((*old)->WasReadFromDNG()) successor.SetWasReadFromDNG();
  // The successor counts as read from disk only if both profiles did.
  if (!(*old)->WasReadFromDisk()) successor.SetWasReadFromDisk(false);
  // Must come last, as the flags above are read through `old`. The successor is not in the list
  // yet; AddProfile appends it afterwards.
  profiles.erase(old);
}

}  // namespace

// Takes ownership and appends, so a profile that replaces an equal one moves to the end of the
// list. Null is ignored.
void dng_negative::AddProfile(std::unique_ptr<dng_camera_profile> profile) {
  if (!profile) return;
  // Has to happen before the comparisons below, which go by name.
  if (profile->Name().IsEmpty()) profile->SetName(kEmbeddedProfileName);

  // A nameless embedded profile is often just a copy of one that has a name.
  if (ProfileCount() > 0 && ProfileByIndex(0).Name() == kEmbeddedProfileName && ProfileByIndex(0).EqualData(*profile)) {
    Supersede(fCameraProfiles, fCameraProfiles.begin(), *profile);
  }
  // Searches only after the step above, whose erase would have made the iterator invalid. Profiles
  // of the same name but different data are both kept.
  const auto duplicate = std::ranges::find_if(fCameraProfiles, [&](const auto& other) {
    return other->Name() == profile->Name() && other->EqualData(*profile);
  });
  if (duplicate != fCameraProfiles.end()) Supersede(fCameraProfiles, duplicate, *profile);

  fCameraProfiles.push_back(std::move(profile));
}

void dng_negative::ClearProfiles() { fCameraProfiles.clear(); }

// Tries ever weaker matches: name and fingerprint together, name alone, fingerprint alone, newest
// version of the name, and finally the first profile if `useDefault` allows it. An empty name or
// invalid fingerprint matches nothing, so a blank id goes straight to the default.
const dng_camera_profile* dng_negative::ProfileByID(const dng_camera_profile_id& id, bool useDefault) const {
  const auto hasName = [&](const dng_camera_profile& p) { return id.fName.NotEmpty() && p.Name() == id.fName; };
  const auto hasFingerprint = [&](const dng_camera_profile& p) {
    return id.fFingerprint.IsValid() && p.Fingerprint() == id.fFingerprint;
  };

  const dng_camera_profile* found =
      FirstWhere(fCameraProfiles, [&](const dng_camera_profile& p) { return hasName(p) && hasFingerprint(p); });
  if (!found) found = FirstWhere(fCameraProfiles, hasName);
  if (!found) found = FirstWhere(fCameraProfiles, hasFingerprint);
  if (!found && id.fName.NotEmpty()) found = NewestVersionOf(fCameraProfiles, id.fName);
  if (!found && useDefault && ProfileCount() > 0) found = &ProfileByIndex(0);
  return found;
}

// Profiles from the DNG come first, then those that may legally be embedded. The last resort is
// the first profile, whatever its embedding policy; only an empty list gives null.
const dng_camera_profile* dng_negative::ProfileToEmbed(const dng_metadata&) const {
  const dng_camera_profile* found = FirstWhere(fCameraProfiles, [](const auto& p) { return p.WasReadFromDNG(); });
  if (!found) found = FirstWhere(fCameraProfiles, [](const auto& p) { return p.IsLegalToEmbed(); });
  if (!found && ProfileCount() > 0) found = &ProfileByIndex(0);
  return found;
}

// The profile's offset adds to the negative's own value: 0.5 and -0.25 give 0.25. Without a
// profile the offset is 0.
double dng_negative::TotalBaselineExposure(const dng_camera_profile_id& id) const {
  const dng_camera_profile* profile = ProfileByID(id);
  return BaselineExposure() + (profile ? profile->BaselineExposureOffset().As_real64() : 0);
}

std::unique_ptr<dng_color_spec> dng_negative::MakeColorSpec(const dng_camera_profile_id& id) const {
  return std::make_unique<dng_color_spec>(*this, ProfileByID(id));
}
