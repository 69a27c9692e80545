#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/text/local_string.h"
#include "negative/profiles/camera_profile_id.h"

class dng_negative;
class zv_negative;
struct zv_look_params;
struct zv_preset_params;
struct zv_style_metadata;

enum class StyleKind : int32_t { kProfile, kDefaultColor, kDefaultGrayscale, kLook, kPreset, kInvalid };

/// The group of the looks that stand in for camera profiles.
inline constexpr char kProfilesGroupName[] = "Profiles";
/// In settings and presets: whichever profile the picture has by default.
inline constexpr char kDefaultProfileName[] = "Default Profile";
/// Of the profile that suits most pictures, without its version.
inline constexpr char kStandardProfileBase[] = "Corvane Standard";
/// Likewise of the two looks that raw pictures start with, where they are installed.
inline constexpr char kColorLookBase[] = "Corvane Color";
inline constexpr char kMonochromeLookBase[] = "Corvane Monochrome";
/// Ends the name of the black-and-white twin of a look that stands in for a profile.
inline constexpr std::string_view kBlackAndWhiteSuffix = " B&W";
/// The default renderings, which older process versions store as looks.
inline constexpr char kDefaultColorName[] = "Default Color";
inline constexpr char kDefaultGrayscaleName[] = "Default Grayscale";

/// The picture for which styles are judged. What is left open rules no style out.
struct zv_style_manager_setup {
  zv_style_manager_setup() = default;
  explicit zv_style_manager_setup(const zv_negative& negative);

  bool IsMonochrome() const { return fMonochrome.value_or(false); }
  /// Whether the one profile is the one that came with the file, so that there is nothing to choose.
  bool HasOnlyEmbeddedProfile() const;

  dng_string fModelName;
  std::optional<bool> fMonochrome;
  std::optional<bool> fHighDynamicRange;
  std::optional<bool> fSceneReferred;
  std::vector<dng_camera_profile_id> fProfiles;
};

/// One thing that can be chosen for a picture: a camera profile, a default rendering, a look or a preset.
/// A style never changes, and its copies share their content, so it is cheap to pass by value between threads.
class zv_style {
 public:
  /// The invalid style.
  zv_style() : zv_style(StyleKind::kInvalid) {}
  /// A profile that is monochrome in itself is so whatever is asked for.
  zv_style(const dng_camera_profile_id& profile, bool monochrome);
  explicit zv_style(zv_look_params look);
  explicit zv_style(zv_preset_params preset);

  static zv_style DefaultColor() { return zv_style(StyleKind::kDefaultColor); }
  static zv_style DefaultGrayscale() { return zv_style(StyleKind::kDefaultGrayscale); }

  StyleKind Kind() const { return fKind; }
  bool IsValid() const { return fKind != StyleKind::kInvalid; }
  bool IsProfile() const { return fKind == StyleKind::kProfile; }
  bool IsDefault() const { return fKind == StyleKind::kDefaultColor || fKind == StyleKind::kDefaultGrayscale; }
  bool IsLook() const { return fKind == StyleKind::kLook; }
  bool IsPreset() const { return fKind == StyleKind::kPreset; }
  /// A look that is listed among the camera profiles.
  bool IsProfileLook() const { return IsLook() && Group().DefaultText() == kProfilesGroupName; }

  bool IsMonochrome() const { return fMonochrome; }
  /// The black-and-white rendering of a colour profile.
  bool IsMonochromeRendering() const;

  // These are empty for a style of another kind.
  const dng_camera_profile_id& Profile() const { return fProfile; }
  const zv_look_params& Look() const;
  const zv_preset_params& Preset() const;
  /// The look's or the preset's.
  const zv_style_metadata& Metadata() const;

  /// The untranslated name of the look, the preset or the profile.
  const dng_string& Name() const;
  const dng_local_string& Group() const;
  /// 1 unless it is a look or a preset that has an amount.
  double Amount() const;
  /// Identifies the style, whatever its amount.
  const dng_fingerprint& Fingerprint() const { return fFingerprint; }

  bool IsCompatible(const zv_style_manager_setup& picture) const;
  bool IsCompatible(const zv_negative& negative) const { return IsCompatible(zv_style_manager_setup(negative)); }
  /// Whether a newer or better profile takes its place for this picture.
  bool IsLegacy(const zv_style_manager_setup& picture) const;

 private:
  explicit zv_style(StyleKind kind);

  dng_fingerprint ComputeFingerprint() const;

  StyleKind fKind;
  bool fMonochrome = false;
  dng_camera_profile_id fProfile;
  std::shared_ptr<const zv_look_params> fLook;
  std::shared_ptr<const zv_preset_params> fPreset;
  dng_fingerprint fFingerprint;
};

/// The default rendering if the picture has no choice of profiles; else, with `useListDefault`, the installed default
/// look; else the picture's default profile.
zv_style MakeDefaultStyleForNegative(const zv_negative& negative, bool monochrome, bool useListDefault);
