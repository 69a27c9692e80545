/*
 * Recognises profiles by name alone, against fixed lists of whole names or prefixes. The check of
 * a selected profile also asks the negative which profile an id leads to.
 */
#include "negative/profiles/profile_names.h"

#include <algorithm>

#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"

// Only listed names count, so "Tvq 4.4" gives false although it has the same form.
bool IsBuiltInCameraProfileName(const dng_string& name) {
  constexpr std::string_view kNames[] = {kEmbeddedProfileName,
                                         "Tvq 2.4",
                                         "Tvq 3.0",
                                         "Tvq 3.1",
                                         "Tvq 3.2",
                                         "Tvq 3.3",
                                         "Tvq 3.4",
                                         "Tvq 3.5",
                                         "Tvq 3.6",
                                         "Tvq 3.7",
                                         "Tvq 4.0",
                                         "Tvq 4.1",
                                         "Tvq 4.2",
                                         "Tvq 4.3"};
  return std::ranges::any_of(kNames, [&](std::string_view builtIn) { return name.Matches(builtIn); });
}

// Comparing prefixes lets names with an ending pass too, such as "Camera Monotone v2".
bool IsMonochromeCameraProfileName(const dng_string& name) {
  constexpr std::string_view kPrefixes[] = {"Camera MONOCHROME", "Camera L Monochrome", "Camera Monotone",
                                            "Camera ACROS"};
  return std::ranges::any_of(kPrefixes, [&](std::string_view prefix) { return name.StartsWith(prefix); });
}

bool IsMonochromeProfileSelected(const dng_negative& negative, const dng_camera_profile_id& id) {
  // Testing the id's name first spares the lookup for other profiles. The profile found is tested
  // again because its name may differ from the id's; finding none gives false.
  if (!IsMonochromeCameraProfileName(id.fName)) return false;
  const dng_camera_profile* profile = negative.ProfileByID(id);
  return profile && IsMonochromeCameraProfileName(profile->Name());
}
