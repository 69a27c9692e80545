#pragma once

class dng_negative;
class dng_string;
struct dng_camera_profile_id;

/// The base name of the profile that gives every camera the same rendering.
inline constexpr char kStandardProfileName[] = "Corvane Standard";

/// Whether it is "Embedded" or one of the old built-in profiles, which settings identify by name alone.
bool IsBuiltInCameraProfileName(const dng_string& name);

bool IsMonochromeCameraProfileName(const dng_string& name);

/// Whether the id names a monochrome profile, and the profile that the negative finds for it is one too.
bool IsMonochromeProfileSelected(const dng_negative& negative, const dng_camera_profile_id& id);
