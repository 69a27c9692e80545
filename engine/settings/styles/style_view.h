#pragma once

#include <cstdint>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/text/string.h"

/// The first four list presets, leaving out the clusters that they name; the others list everything else.
enum class StyleViewKind : uint32_t {
  kCurrentPresets,  ///< Neither "Classic" nor "Legacy".
  kPresetsWithClassic,
  kPresetsWithLegacy,
  kAllPresets,
  kAllProfiles,  ///< Profiles, default renderings and looks.
  kColorProfiles,
  kMonochromeProfiles,
};

inline constexpr uint32_t kStyleViewCount = 7;

constexpr bool ListsPresets(StyleViewKind kind) { return kind < StyleViewKind::kAllProfiles; }

enum class StyleNameForm : int32_t { kWhole = 0, kWithoutCameraPrefix = 2 };

struct zv_style_group_item {
  dng_string fName;
  StyleNameForm fNameForm = StyleNameForm::kWhole;
  dng_string fSortName;
  int32_t fPriority = 0;  ///< Lower comes first.
  bool fMonochrome = false;
  int32_t fStyleIndex = 0;  ///< For `zv_style_manager::GetStyle`.
};

struct zv_style_group {
  enum class Kind : int32_t { kFavorites, kProfiles, kCluster, kUser, kDivider };

  Kind fKind = Kind::kDivider;
  dng_string fCluster;
  dng_string fDisplayName;
  bool fSeparateMonochrome = false;  ///< Colour items come before monochrome ones.
  dng_fingerprint fDigest;           ///< The name under which the user hides the group.
  std::vector<zv_style_group_item> fItems;
};

/// Styles as a browser shows them. A favourite appears twice: in its own group and among the favourites.
struct zv_style_view {
  std::vector<zv_style_group> fGroups;
  /// Positions in `fGroups`, without the hidden groups and the dividers that they leave over.
  std::vector<uint32_t> fVisibleGroups;

  bool fFavoritesShown = false;
  bool fUserGroupShown = false;
  /// The groups that belong to no cluster, as positions in `fVisibleGroups`.
  uint32_t fFirstUnnamedCluster = 0;
  uint32_t fUnnamedClusterCount = 0;
};
