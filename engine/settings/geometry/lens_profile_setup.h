#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/core/fingerprint.h"
#include "foundation/text/string.h"

class zv_negative;
struct zv_lens_profile_match_key;

struct zv_lens_profile_id {
  dng_string fName;      ///< Empty for no profile.
  dng_string fFileName;  ///< Without its folder.
  dng_fingerprint fDigest;

  bool operator==(const zv_lens_profile_id&) const = default;
};

/// A lens profile, and how strongly each of its corrections is applied, in per cent.
struct zv_lens_profile_selection {
  static constexpr int32_t kDefaultScale = 100;

  zv_lens_profile_id fID;
  int32_t fDistortionScale = kDefaultScale;
  int32_t fChromaticAberrationScale = kDefaultScale;
  int32_t fVignettingScale = kDefaultScale;

  static constexpr bool IsValidScale(int32_t scale) { return scale >= 0 && scale <= 200; }

  void ClearIdentity() { fID = {}; }
  /// The identity, as the database knows the profile when it does; true when it does.
  bool ResolvedID(zv_lens_profile_id& id) const;
  /// Keeps its own scale wherever the other's is not valid.
  void AssignClamped(const zv_lens_profile_selection& other);

  bool operator==(const zv_lens_profile_selection&) const = default;
};

enum class LensProfileMode : int32_t {
  kUnset = -1,
  kLensDefaults,  ///< The user's stored choice for the lens, else the automatic one.
  kAuto,
  kCustom,
};

/// The stored text; null for `kUnset`.
const char* LensProfileModeName(LensProfileMode mode);
std::optional<LensProfileMode> LensProfileModeFromName(std::string_view name);

/// Which lens profile corrects the picture. Whether one does at all is `Setting::kLensProfileEnable`.
struct zv_lens_profile_setup {
  LensProfileMode fMode = LensProfileMode::kLensDefaults;
  zv_lens_profile_selection fAutoSelection;
  zv_lens_profile_selection fCustomSelection;

  const zv_lens_profile_selection& ActiveSelection() const {
    return fMode == LensProfileMode::kCustom ? fCustomSelection : fAutoSelection;
  }
  int32_t DistortionScale() const { return ActiveSelection().fDistortionScale; }
  int32_t ChromaticAberrationScale() const { return ActiveSelection().fChromaticAberrationScale; }
  int32_t VignettingScale() const { return ActiveSelection().fVignettingScale; }

  /// To unset, and to the setup of new settings.
  void Reset();
  void SetWorkingDefaults() { *this = {}; }

  /// Forgets the profile unless it was chosen by hand.
  void ResetAutoSelection();
  void SetCustom(const zv_lens_profile_selection& selection);

  /// Takes what the other specifies and is valid.
  void AssignClamped(const zv_lens_profile_setup& other);

  /// The active selection's identity, as the database knows the profile when it does; true when it does.
  bool ResolvedSelection(zv_lens_profile_id& id) const;

  /// The automatic choice for the key, in the automatic mode; false when it could not be made.
  bool PickAuto(const zv_lens_profile_match_key& key);
  /// The choice stored for the key's lens, which `found` tells and `changed` when it was not already the automatic
  /// selection; without one and with `allowAuto`, the automatic choice. Puts the setup in the lens-defaults mode.
  bool PickLensDefaults(const zv_lens_profile_match_key& key, bool allowAuto, bool& found, bool& changed);

  /// When a picture is opened or prepared for rendering with profile correction enabled: a profile that the database
  /// does not know is chosen again as the mode says, and an automatic choice that a fresh one would not repeat, in
  /// profile or scales, becomes the custom one.
  void Resolve(const zv_negative* negative, bool enabled);

  /// Of the active selection, under the database's identity of its profile.
  void AddToDigest(dng_md5_printer& printer) const;

  /// The custom selection counts only while it is in use.
  bool operator==(const zv_lens_profile_setup& other) const;
};

/// Null unless the text is exactly 32 hexadecimal digits.
dng_fingerprint DigestFromHex(std::string_view text);
