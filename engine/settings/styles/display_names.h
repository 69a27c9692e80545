#pragma once

#include <span>
#include <string_view>

#include "settings/styles/style.h"
#include "settings/styles/style_view.h"

class zv_style_manager;
struct zv_style_word;

enum class NameLength {
  kLong,
  kShort,  ///< Abbreviated, and without the "Camera" that all profiles of a group would repeat.
};

struct zv_display_name {
  dng_string fText;
  StyleNameForm fForm = StyleNameForm::kWhole;
};

/// Names styles and their groups in the language of a manager.
class zv_style_namer {
 public:
  explicit zv_style_namer(const zv_style_manager& manager) : fManager(manager) {}

  zv_display_name StyleDisplayName(const zv_style& style, NameLength length) const;
  dng_string GroupDisplayName(const zv_style& style) const;
  /// Empty unless the style has one.
  dng_string SortName(const zv_style& style) const;

  zv_display_name LocalizeProfileName(const dng_string& name, NameLength length) const;
  /// Translates the standard words that the text is made of.
  dng_string LocalizeWords(std::string_view text) const;

 private:
  dng_string LocalizeMetadataText(const dng_local_string& text, const zv_style_metadata& metadata) const;
  zv_display_name LocalizeCameraName(dng_string postfix, NameLength length) const;
  dng_string LocalizeFromTable(const dng_string& word, std::span<const zv_style_word> table) const;
  dng_string Fill(std::string_view templateKey, std::string_view first, std::string_view second = {}) const;

  const zv_style_manager& fManager;
};

/// Whether the styles of a cluster come with the engine, and so are translated by it, not by their files.
bool IsBuiltInCluster(const dng_string& cluster);

inline constexpr char kProfilesGroupKey[] = "$$$/Tesv/Style/ProfileGroup/Profiles=Profiles";
inline constexpr char kUserPresetsKey[] = "$$$/Tesv/Style/UserPresets=User Presets";
inline constexpr char kUserProfilesKey[] = "$$$/Tesv/Style/UserProfiles=User Profiles";

/// How many decimal digits end the text.
size_t TrailingDigitCount(std::string_view text);
