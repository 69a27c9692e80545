#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/core/fingerprint.h"
#include "foundation/text/string.h"

/// The name of a profile that came with a file and had none of its own.
inline constexpr char kEmbeddedProfileName[] = "Embedded";

/// How settings refer to a camera profile. Either half may be missing.
struct dng_camera_profile_id {
  dng_string fName;
  dng_fingerprint fFingerprint;

  bool IsValid() const { return fName.NotEmpty(); }
  bool operator==(const dng_camera_profile_id&) const = default;
};

struct CameraProfileName {
  dng_string fBase;
  int32_t fVersion = 0;  ///< Greater is newer: "v2" gives 200, "beta" -10 and "beta 2" -8.
};

CameraProfileName SplitCameraProfileName(const dng_string& name);
