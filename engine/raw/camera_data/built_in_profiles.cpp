#include "raw/camera_data/built_in_profiles.h"

#include <memory>

#include "negative/engine_negative.h"
#include "negative/profiles/profile_names.h"
#include "negative/signatures.h"
#include "raw/camera_data/colour_table.h"
#include "raw/camera_data/profile_rows.h"
#include "raw/camera_data/stand_in_profile.h"
#include "settings/lists/external_profiles.h"

namespace {

constexpr char kFirstProfileName[] = "Tvq 2.4";
/// The version that brought forward matrices.
constexpr char kForwardProfileName[] = "Tvq 4.4";
/// Provisional, and so no better than what a DNG brings with it.
constexpr char kProvisionalProfileName[] = "Beta";

constexpr uint32_t kFirstRightsYear = 2008;

// An empty colour matrix marks a profile that the first step left unfilled, so this is the test of
// presence as well as of a fit with the negative's channels.
bool IsUsable(const dng_camera_profile& profile, const zv_negative& negative) {
  return profile.ColorMatrix1().NotEmpty() && profile.IsValid(negative.ColorChannels());
}

void AddCopy(const dng_camera_profile& profile, zv_negative& negative) {
  negative.AddProfile(std::make_unique<dng_camera_profile>(profile));
}

void AddMainProfile(const dng_camera_profile& profile, zv_negative& negative) {
  // A built-in profile without forward matrices can go in twice: first a copy that is given them
  // and the later name, then the profile as it came. The new name keeps the two apart.
  if (profile.ForwardMatrix1().IsEmpty() && IsBuiltInCameraProfileName(profile.Name())) {
    dng_camera_profile modern = profile;
    modern.SetName(kForwardProfileName);
    EnsureForwardMatrices(modern);
    AddCopy(modern, negative);
  }
  if (negative.Source() != SourceKind::kDNG || !profile.Name().Matches(kProvisionalProfileName)) {
    AddCopy(profile, negative);
  }
}

}  // namespace

void AddBuiltInCameraProfiles(zv_negative& negative, uint32_t cameraCode) {
  if (!negative.IsColor() || !negative.IsSceneReferred()) return;
  zv_built_in_profiles profiles;
  AddBuiltInProfilesForModel(negative, cameraCode, profiles);
  InstallCameraProfiles(profiles, negative);
}

void AddBuiltInProfilesForModel(const zv_negative& negative, uint32_t cameraCode, zv_built_in_profiles& profiles) {
  profiles.fMain.SetName(kFirstProfileName);
  for (dng_camera_profile* profile : {&profiles.fMain, &profiles.fSecond}) {
    profile->SetProfileCalibrationSignature(kCalibrationSignature);
    SetRightsText(*profile, kFirstRightsYear);
  }

  const std::string_view model = negative.ModelName().Str();
  if (const CameraColour* colour = FindCameraColour(model, cameraCode); colour && colour->IsMeasured()) {
    ApplyColourRow(*colour, profiles.fMain, profiles.fSecond);
    return;
  }
  SetStandInProfile(model, cameraCode, negative.ColorChannels(), profiles.fMain);
}

void InstallCameraProfiles(const zv_built_in_profiles& profiles, zv_negative& negative) {
  const bool hasMain = IsUsable(profiles.fMain, negative);
  const bool isFallback = profiles.fMain.Name().Matches(kFallbackProfileName);
  if (hasMain && !isFallback) AddMainProfile(profiles.fMain, negative);
  if (IsUsable(profiles.fSecond, negative)) AddCopy(profiles.fSecond, negative);
  AddExternalProfilesToNegative(negative);

  // This has to follow the external profiles, since the count must include them. It is zero only
  // when neither the picture, the second profile nor the disk has supplied one. The mark is set on
  // a copy because the caller's profiles are const.
  if (hasMain && isFallback && negative.ProfileCount() == 0) {
    dng_camera_profile fallback = profiles.fMain;
    fallback.SetWasBuiltinMatrix();
    AddCopy(fallback, negative);
  }
}
