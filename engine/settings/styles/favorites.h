#pragma once

#include <map>
#include <memory>
#include <set>

#include "settings/styles/style.h"

class dng_host;

/// What the user has marked in "FavoriteStyles.xmp", which the engine only reads.
struct zv_favorite_styles_list {
  struct Marks {
    std::map<dng_fingerprint, bool> fFavorites;  ///< By favourite key; false overrules the default.
    std::set<dng_fingerprint> fHidden;           ///< By favourite key.
    std::set<dng_fingerprint> fHiddenGroups;     ///< By the group's digest.
  };

  bool IsFavorite(const zv_style& style, const zv_style_manager_setup& picture) const;
  bool IsHidden(const zv_style& style, const zv_style_manager_setup& picture) const;

  Marks fPresets;
  Marks fProfiles;  ///< Of every style that is no preset.
};

/// Reads the file again if it has changed; a list that has been handed out stays as it is. Any thread may call it.
std::shared_ptr<const zv_favorite_styles_list> GetFavoriteStyles(dng_host& host);

/// Like the fingerprint, but the newest version of a profile has the same key for every camera.
dng_fingerprint FavoriteKey(const zv_style& style, const zv_style_manager_setup& picture);

bool IsFavoriteByDefault(const zv_style& style, const zv_style_manager_setup& picture);
