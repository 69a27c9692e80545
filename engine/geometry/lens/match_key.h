#pragma once

#include <cstdint>

#include "geometry/lens/lens_profile.h"

class zv_negative;
class zv_params_reader;

/// A picture reduced to what finds its lens profile: the camera, the lens as EXIF names it, whether it is raw, and
/// the crop factor of its sensor.
struct zv_lens_profile_match_key {
  dng_string fExifMake;
  dng_string fExifModel;
  dng_string fCameraModelName;
  zv_lens_info fLens;
  bool fIsRaw = true;
  double fSensorFormatFactor = 0;  ///< Against 36 x 24 mm; 0 when not known. Not part of the digest.
  dng_fingerprint fDigest;
  uint32_t fHash = 0;

  zv_lens_profile_match_key() = default;
  /// Raises when the picture has no EXIF record.
  explicit zv_lens_profile_match_key(const zv_negative& negative);

  void ComputeDigest();
  bool IsValid() const;
  /// Replaces the key only with a valid one.
  bool Read(const zv_params_reader& reader);
  bool SameRawness(const zv_lens_profile_info& info) const { return fIsRaw == info.fTessiveProfile; }
  bool operator==(const zv_lens_profile_match_key& other) const;
};
