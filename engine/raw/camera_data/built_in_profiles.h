#pragma once

#include <cstdint>

#include "negative/profiles/camera_profile.h"

class zv_negative;

/// What the engine itself knows of a camera's colours. A profile without a colour matrix is absent.
struct zv_built_in_profiles {
  dng_camera_profile fMain;
  dng_camera_profile fSecond;  ///< An earlier version, or the camera maker's own rendering.
};

/// Gives a scene-referred colour negative the profiles of its model: those built in, and those found on disk.
void AddBuiltInCameraProfiles(zv_negative& negative, uint32_t cameraCode);

/// The first of its two steps: the profiles get their names and signatures, then the matrices of the model's row.
void AddBuiltInProfilesForModel(const zv_negative& negative, uint32_t cameraCode, zv_built_in_profiles& profiles);
/// The second step.
void InstallCameraProfiles(const zv_built_in_profiles& profiles, zv_negative& negative);
