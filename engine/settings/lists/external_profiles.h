#pragma once

// Camera profiles that do not come with the picture: files in the "CameraProfiles" folders, and compressed ones that
// are compiled in. Any thread may call these.

#include <cstdint>
#include <span>
#include <string_view>

class dng_negative;

struct zv_compressed_profile {
  std::string_view fModelName;
  /// A profile file as one bzip2 stream. It is recognised by its address, so it must last as long as the process.
  std::span<const uint8_t> fData;
};

/// Adds those that are for the negative's camera; none unless it is a scene-referred colour picture. The engine has no
/// compressed profiles of its own.
void AddExternalProfilesToNegative(dng_negative& negative, std::span<const zv_compressed_profile> builtIn = {});

/// Each stream is decompressed once. One that is damaged, or does not suit the negative, adds nothing.
void AddCompressedProfileToNegative(std::span<const uint8_t> data, dng_negative& negative);

/// Looks at the folders again, and returns whether anything has changed since the last look.
bool RefreshExternalProfiles(bool full);
