#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/core/fingerprint.h"
#include "foundation/text/string.h"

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
/// The engine has no lens profiles, so every search for one finds nothing.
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

  /// Makes the automatic choice afresh when a picture is opened or rendered with profile correction enabled.
  void Resolve(bool enabled);

  void AddToDigest(dng_md5_printer& printer) const;

  /// The custom selection counts only while it is in use.
  bool operator==(const zv_lens_profile_setup& other) const;
};

/// Null unless the text is exactly 32 hexadecimal digits.
dng_fingerprint DigestFromHex(std::string_view text);
