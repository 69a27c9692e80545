#pragma once

#include <cstdint>
#include <optional>

#include "negative/profiles/camera_profile_id.h"
#include "settings/adjust/parametric_values.h"
#include "settings/adjust/setting.h"
#include "settings/adjust/tone_curve.h"
#include "settings/adjust/white_balance.h"
#include "settings/effects/blend_looks.h"
#include "settings/effects/blur_params.h"
#include "settings/eyes/open_eye_params.h"
#include "settings/eyes/red_eye_params.h"
#include "settings/frames/frames_params.h"
#include "settings/geometry/lens_profile_setup.h"
#include "settings/geometry/truline_params.h"
#include "settings/masks/local_corrections.h"
#include "settings/retouch/retouch_params.h"
#include "settings/tables/look_table.h"
#include "settings/tables/rgb_table.h"

struct zv_look_params;

/// The values of `Setting::kPostCropVignetteStyle`.
enum PostCropVignetteStyle : int32_t { kVignetteHighlightPriority = 1, kVignetteColorPriority, kVignettePaintOverlay };

/// How closely `zv_adjust_params::IsEquivalent` looks.
struct zv_equivalence {
  bool fStrict = false;       ///< Also compares what was computed: the resolved white and the automatic values.
  bool fWithMissing = false;  ///< Also compares the missing profile and the perspective guides.
};

/// Every adjustment of a picture. The same record, with most of it unspecified, is the content of a look or a preset.
struct zv_adjust_params {
  zv_adjust_params() : zv_adjust_params(DefaultsMode::kRaw) {}
  explicit zv_adjust_params(DefaultsMode mode);

  // Not inline, because every file that copies settings would otherwise compile all of this again.
  zv_adjust_params(const zv_adjust_params&);
  zv_adjust_params(zv_adjust_params&&) noexcept;
  zv_adjust_params& operator=(const zv_adjust_params&);
  zv_adjust_params& operator=(zv_adjust_params&&) noexcept;
  ~zv_adjust_params();

  // Values and switches.

  int32_t& operator[](Setting id) { return fValues[id]; }
  int32_t operator[](Setting id) const { return fValues[id]; }
  double ValueAsReal(Setting id) const { return fValues[id]; }
  bool IsSet(Setting id) const { return fValues[id] != kUnsetValue; }
  int32_t ValueOrNeutral(Setting id) const { return IsSet(id) ? fValues[id] : SettingNeutralValue(id); }

  SwitchState& operator[](Switch id) { return fSwitches[id]; }
  SwitchState operator[](Switch id) const { return fSwitches[id]; }
  bool IsOn(Switch id) const { return fSwitches[id] == SwitchState::kOn; }
  void SetSwitch(Switch id, bool on) { fSwitches[id] = on ? SwitchState::kOn : SwitchState::kOff; }

  /// Whether the setting takes effect here, with the look on top if one is given and applied.
  bool IsSettingActive(Setting id, const zv_look_params* look = nullptr) const;

  /// Neutralises every group that is switched off and switches it on, so that the render sees only values.
  void ResolveSwitches();

  /// These unset the values that are to be computed.
  void SetAutoTone();
  void SetAutoGrayscaleMix();
  /// Forgets all that was computed for one picture.
  void ClearAutoValues();

  // White balance.

  void SetWhiteBalanceMode(WhiteBalanceMode mode) { fWhiteBalanceMode = mode; }
  void SetCustomWhiteBalance(const dng_xy_coord& white);
  /// Increments from D50.
  void SetCustomTempTint(zv_temp_tint increments);
  void SetResolvedWhitePoint(const dng_xy_coord& white) { fResolvedWhite = white; }
  void ResolveCustomWhitePoint() { fResolvedWhite = fCustomWhite; }
  void ClearWhiteBalance();

  /// The increments from `base` that the editor shows; nothing while the white is unspecified or not yet resolved.
  std::optional<zv_temp_tint> WhiteBalanceTempTint(const dng_xy_coord& base = D50_xy()) const;
  bool SameWhiteBalance(const zv_adjust_params& other, bool compareResolved) const;

  // Queries.

  /// The point curve that the process version uses.
  zv_tone_curve& ActiveToneCurve();
  const zv_tone_curve& ActiveToneCurve() const;
  /// An unset slider counts as neutral.
  zv_parametric_values ParametricValues() const;

  bool HasFrames() const { return fFrames.IsSpecified() && !fFrames.IsEmpty(); }
  bool HasVignetteFrame() const;
  bool HasBlendLooks() const { return fBlendLooks.fSpecified && !fBlendLooks.fEntries.empty(); }
  bool HasGrain() const { return IsSet(Setting::kGrainAmount) && fValues[Setting::kGrainAmount] != 0; }
  bool HasPostCropVignetteOfStyle(PostCropVignetteStyle style) const;
  bool UsesPostCropHighlightContrast() const;

  // Process versions.

  /// To the current version, converting the older tone settings so that the picture keeps roughly its look.
  void UpgradeProcessVersion(bool sceneReferred);
  void UpgradeTo2012(bool sceneReferred);
  /// Leaves the version and the older values as they are.
  void ConvertTo2012Settings(bool sceneReferred);
  /// Whether the upgrade would change no pixel.
  bool CanUpgradeSilently(bool sceneReferred) const;

  // The whole record.

  /// Keeps only what a look can carry.
  void NormaliseForLook();

  /// Makes everything unspecified. The grain seed stays.
  void SetInvalid();
  /// Removes red-eye and retouch spots and local corrections.
  void ClearLocalEdits();
  /// Draws a seed if there is none, or if forced; returns whether it did.
  bool NewGrainSeed(bool force);

  /// Takes what the source specifies and keeps the rest.
  void MergeFrom(const zv_adjust_params& source);

  /// Whether the two hold the same edit. What only caches or describes it is not compared: the automatic-tone digests,
  /// the toggle style, the range-mask statistics, and the seed of grain that is off.
  bool operator==(const zv_adjust_params& other) const;

  /// Like equality, but a value that has no effect in one of the two never decides.
  bool IsEquivalent(const zv_adjust_params& other, zv_equivalence options) const;
  bool IsValueEquivalent(const zv_adjust_params& other, Setting id, bool compareAutomatic) const;

  zv_process_version fProcessVersion;

  zv_setting_array<int32_t> fValues;
  zv_setting_array<bool> fAutomatic{};  ///< The value was computed, not chosen.
  zv_enum_array<Switch, SwitchState, kSwitchCount> fSwitches;

  WhiteBalanceMode fWhiteBalanceMode = WhiteBalanceMode::kAsShot;
  dng_xy_coord fCustomWhite = D50_xy();
  dng_xy_coord fResolvedWhite{0, 0};  ///< What the mode stands for on this picture; zero until it is resolved.

  zv_tone_curve fToneCurve;
  zv_tone_curve fToneCurve2012;

  dng_camera_profile_id fCameraProfile;
  dng_camera_profile_id fMissingCameraProfile;  ///< One that was asked for and that the engine does not have.
  dng_look_table fLookTable;
  dng_rgb_table fRGBTable;

  zv_redeye_params fRedEye;
  zv_openeye_params fOpenEye;
  zv_retouch_params fRetouch;
  zv_local_corrections fLocalCorrections;
  zv_range_mask_map_info fRangeMaskMapInfo;

  zv_lens_profile_setup fLensProfile;
  zv_truline_params fTruline;
  zv_truline_four_segments fTrulineSegments;

  zv_frames_params fFrames;
  BlendLookParamList fBlendLooks;
  zv_blur_params fFullBlur;
  uint32_t fGrainSeed;

  /// Of the settings that the stored automatic tone was computed for.
  dng_fingerprint fAutoToneDigestPV2;
  dng_fingerprint fAutoToneDigest;
  dng_fingerprint fAutoToneDigestNoSat;

  /// The style to return to when switching back between colour and black-and-white.
  dng_fingerprint fToggleStyleDigest;
  double fToggleStyleAmount = 0;
};
