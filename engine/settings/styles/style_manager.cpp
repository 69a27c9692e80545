/*
 * Collects the styles that suit a picture and arranges them in views. Initialize loads the
 * favourites and then refreshes; until then Refresh does nothing. Refresh builds the entries
 * before the views, because views refer to styles by their index in the entries.
 */
#include "settings/styles/style_manager.h"

#include <utility>

#include "foundation/core/errors.h"
#include "settings/lists/preset_list.h"
#include "settings/styles/favorites.h"
#include "settings/styles/view_builder.h"

void zv_style_manager::Initialize(dng_host& host) {
  if (fFavorites) return;
  fLanguage.Set(Localize("$$$/ISO639/LanguageCode=en").Str() + "-" + Localize("$$$/ISO3166/CountryCode=US").Str());
  fFavorites = GetFavoriteStyles(host);
  Refresh();
}

void zv_style_manager::Refresh() {
  if (!fFavorites) return;
  GetPresetList()->Refresh();
  BuildEntries();
  for (uint32_t view = 0; view < kStyleViewCount; ++view) {
    fViews[view] = BuildStyleView(*this, StyleViewKind{view}, *fFavorites);
  }
}

void zv_style_manager::BuildEntries() {
  fEntries.clear();
  const auto add = [this](const zv_style& style, bool fromFile = false) {
    fEntries.push_back({style, fromFile, fFavorites->IsFavorite(style, fSetup)});
  };

  for (const zv_style& style : {zv_style::DefaultColor(), zv_style::DefaultGrayscale()}) {
    if (style.IsCompatible(fSetup)) add(style);
  }
  if (!fSetup.HasOnlyEmbeddedProfile()) {
    for (const dng_camera_profile_id& profile : fSetup.fProfiles) {
      add(zv_style(profile, /*monochrome=*/false));
      // A profile that is already monochrome is listed once; the others get a second, monochrome
      // entry.
      if (!fEntries.back().fStyle.IsMonochrome()) add(zv_style(profile, /*monochrome=*/true));
    }
  }
  for (const zv_preset_list::Entry& file : GetPresetList()->Entries()) {
    if (file.fSummary.IsValid() && file.fSummary.IsCompatible(fSetup)) add(file.fSummary, /*fromFile=*/true);
  }
}

zv_style zv_style_manager::GetStyle(int32_t styleIndex) const {
  Require(styleIndex >= 0 && std::cmp_less(styleIndex, fEntries.size()), "styleIndex out of range");
  const zv_style_list_entry& entry = fEntries[styleIndex];
  if (!entry.fFromFile) return entry.fStyle;
  // The index is searched by the summary's fingerprint, and if no valid style comes back, the
  // summary itself serves.
  const zv_style whole = GetPresetList()->GetStyle(entry.fStyle.Fingerprint());
  return whole.IsValid() ? whole : entry.fStyle;
}

dng_string zv_style_manager::Localize(std::string_view key) const {
  // "$$$/Tesv/Style/Favorites=Favorites" gives "Favorites"; text without the "$$$" prefix or an
  // equals sign comes back whole.
  const size_t equals = key.find('=');
  if (!key.starts_with("$$$") || equals == key.npos) return dng_string(key);
  dng_string text(key.substr(equals + 1));
  // Each pass replaces escapes until none is left, which ends because no replacement contains a
  // caret.
  for (const auto& [escape, quote] : {std::pair("^[", "\""), {"^]", "\""}, {"^{", "'"}, {"^}", "'"}}) {
    while (text.Replace(escape, quote)) continue;
  }
  return text;
}
