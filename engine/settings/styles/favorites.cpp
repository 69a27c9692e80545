/*
 * Decides whether a style is a favourite or hidden for a picture, using marks read from an XMP
 * file. Styles are looked up by a key made from the style and, for some of them, from the picture
 * too, so the keys in the file must follow the same rule as the lookups. The parsed list is cached
 * behind a mutex and replaced as a whole when the file time changes. A style without a favourite
 * mark falls back to a built-in rule.
 */
#include "settings/styles/favorites.h"

#include <algorithm>

#include "foundation/host/host.h"
#include "settings/defaults/default_manager.h"
#include "settings/xmp/engine_xmp.h"
#include "settings/xmp/params_reader.h"

namespace {

using Marks = zv_favorite_styles_list::Marks;

std::set<dng_fingerprint> ReadKeys(const zv_params_reader& reader, std::string_view array) {
  std::set<dng_fingerprint> keys;
  for (const dng_string& text : reader.GetStringList(array)) keys.insert(dng_xmp::DecodeFingerprint(text));
  // Entries that decode to the null fingerprint are dropped, since they would identify no style.
  keys.erase(dng_fingerprint());
  return keys;
}

/// `kind` is "Preset" or "Profile".
Marks ReadMarks(const zv_params_reader& reader, const std::string& kind) {
  Marks marks = {{}, ReadKeys(reader, "Hidden" + kind + "s"), ReadKeys(reader, "Hidden" + kind + "Groups")};
  const std::string array = "Favorite" + kind + "s";
  for (uint32_t index = 1, count = reader.CountItems(array); index <= count; ++index) {
    const zv_params_reader item = reader.Item(array, index);
    // Anything but true is stored as false, which is still a mark and keeps the default rule from
    // being asked. If an ID occurs twice, emplace keeps the first.
    if (const auto key = item.GetFingerprint("ID")) marks.fFavorites.emplace(*key, item.GetBoolean("Favorite") == true);
  }
  return marks;
}

dng_fingerprint ProfileKey(const zv_style& style, const zv_style_manager_setup& picture) {
  CameraProfileName own = SplitCameraProfileName(style.Name());
  bool isNewest = true;
  bool hasStandard = false;
  for (const dng_camera_profile_id& profile : picture.fProfiles) {
    const auto [base, version] = SplitCameraProfileName(profile.fName);
    // With own version 1 and a listed profile of the same base at version 2, this turns false and
    // stays so.
    isNewest &= !base.Matches(own.fBase) || version <= own.fVersion;
    hasStandard |= base.Matches(kStandardProfileBase);
  }

  own.fBase.SetUppercase();
  dng_md5_printer printer;
  printer.Process((style.IsMonochrome() ? "Profile M: " : "Profile C: ") + own.fBase.Str());
  // Only the newest version, in a picture that also has the standard profile, gets a key from its
  // base name and colour mode alone. Otherwise the key is tied to the full name and the camera
  // model.
  if (!isNewest || !hasStandard) printer.Process(" Name:" + style.Name().Str() + " Model:" + picture.fModelName.Str());
  return printer.Result();
}

}  // namespace

bool zv_favorite_styles_list::IsFavorite(const zv_style& style, const zv_style_manager_setup& picture) const {
  const auto& favorites = (style.IsPreset() ? fPresets : fProfiles).fFavorites;
  const auto marked = favorites.find(FavoriteKey(style, picture));
  return marked != favorites.end() ? marked->second : IsFavoriteByDefault(style, picture);
}

bool zv_favorite_styles_list::IsHidden(const zv_style& style, const zv_style_manager_setup& picture) const {
  return (style.IsPreset() ? fPresets : fProfiles).fHidden.contains(FavoriteKey(style, picture));
}

std::shared_ptr<const zv_favorite_styles_list> GetFavoriteStyles(dng_host& host) {
  constexpr char kFileName[] = "FavoriteStyles.xmp";
  struct State {
    dng_mutex mutex{"gFavoriteStylesMutex", 0x2000002b};
    int64_t fileTime = 0;
    std::shared_ptr<const zv_favorite_styles_list> list = std::make_shared<zv_favorite_styles_list>();
  };
  static State& state = *new State;

  const dng_lock_mutex lock(state.mutex);
  if (const int64_t time = zv_default_manager::GetFileTime(kFileName, /*useOverride=*/true); time != state.fileTime) {
    zv_xmp xmp(host.Allocator());
    zv_default_manager::ReadXMPFile(kFileName, xmp, /*useOverride=*/true);
    const zv_params_reader reader(xmp);
    state.list = std::make_shared<zv_favorite_styles_list>(ReadMarks(reader, "Preset"), ReadMarks(reader, "Profile"));
    // Set last, so that an exception while reading leaves the old list in place and the next call
    // tries again.
    state.fileTime = time;
  }
  return state.list;
}

dng_fingerprint FavoriteKey(const zv_style& style, const zv_style_manager_setup& picture) {
  if (style.IsProfile()) return ProfileKey(style, picture);
  // Once it is known whether the picture is monochrome, the default grayscale gets one key for
  // monochrome pictures and another for colour ones.
  if (style.Kind() != StyleKind::kDefaultGrayscale || !picture.fMonochrome) return style.Fingerprint();
  dng_md5_printer printer;
  printer.Process(style.Fingerprint());
  printer.Process(picture.IsMonochrome() ? "Monochrome" : "Not Monochrome");
  return printer.Result();
}

bool IsFavoriteByDefault(const zv_style& style, const zv_style_manager_setup& picture) {
  constexpr const char* kFavoriteLooks[] = {kColorLookBase, kMonochromeLookBase, "Corvane Vivid", "Corvane Landscape",
                                            "Corvane Portrait"};
  if (style.IsDefault()) return true;
  // Presets and looks of other groups end here, as do superseded profiles.
  if ((!style.IsProfile() && !style.IsProfileLook()) || style.IsLegacy(picture)) return false;

  const dng_string base = SplitCameraProfileName(style.Name()).fBase;
  if (style.IsProfile()) return base.Matches(kStandardProfileBase);
  return style.Name().StartsWith("Corvane ", /*caseSensitive=*/true) &&
         std::ranges::any_of(kFavoriteLooks, [&](const char* name) { return base.Matches(name); });
}
