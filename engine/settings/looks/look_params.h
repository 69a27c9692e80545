#pragma once

#include "foundation/text/local_string.h"
#include "settings/adjust/adjust_params.h"

class zv_style;

/// What describes a look, a preset or a style. The members are named as their XMP fields.
struct zv_style_metadata {
  dng_local_string fName;
  dng_local_string fShortName;
  dng_local_string fSortName;
  dng_local_string fGroup;
  dng_string fCluster;
  dng_fingerprint fUUID;

  bool fSupportsAmount = true;
  bool fSupportsColor = true;
  bool fSupportsMonochrome = true;
  bool fSupportsHighDynamicRange = true;
  bool fSupportsNormalDynamicRange = true;
  bool fSupportsSceneReferred = true;
  bool fSupportsOutputReferred = true;

  dng_string fCameraModelRestriction;
  dng_string fCopyright;
  dng_string fContactInfo;
  dng_local_string fDescription;

  /// Limits the length of every text, and drops a cluster that has no group.
  void Trim(bool isPreset);

  bool operator==(const zv_style_metadata&) const = default;
};

/// The amount of a look or preset that is not there.
inline constexpr double kNoAmount = -1;

/// Adjustments that lie on top of the picture's own, and are blended into them for rendering.
struct zv_look_params {
  zv_style_metadata fMetadata;
  double fAmount = 0;
  zv_adjust_params fAdjust{DefaultsMode::kUnset};
  bool fStubbed = false;  ///< Stored by name only, without its adjustments.

  bool IsApplied() const { return fAmount >= 0 && fMetadata.fName.NotEmpty(); }

  /// Whether it sets all eight values of the grey mixer.
  bool HasGrayMix() const;
  /// Whether it turns the picture black-and-white with a mix of its own that no amount changes.
  bool IsFullGrayscale() const;

  /// Empty, with `kNoAmount`.
  void Reset();
  /// Takes all but the amount, and is then no stub.
  void TakeContent(const zv_look_params& other);

  /// Brings a look that has just been read to the form that blending expects, and gives it a UUID if it has none.
  void Complete();

  /// Of what the look does; null unless it is applied.
  dng_fingerprint Fingerprint() const;

  /// All looks that are not applied are equal.
  bool operator==(const zv_look_params& other) const;
};

/// Adjustments that have been merged into the picture's own, kept so that their amount can still be changed.
struct zv_preset_params {
  zv_preset_params();

  zv_style_metadata fMetadata;
  double fAmount = kNoAmount;
  zv_adjust_params fAdjust{DefaultsMode::kUnset};
  zv_look_params fLook;  ///< The look that came with it.
  bool fIncrementalWhiteBalance = false;

  bool IsApplied() const { return fAmount >= 0; }
  void Reset() { *this = {}; }

  /// Scales its values, its curves and its look by its amount, which becomes 1. The exposure range is the picture's;
  /// without a picture it is the extended one.
  void ApplyAmount(bool extendedExposure);

  /// As for a look.
  void Complete();
  /// Its look, else its profile, else the invalid style.
  zv_style CarriedStyle() const;

  /// All presets that are not applied are equal.
  bool operator==(const zv_preset_params& other) const;
};
