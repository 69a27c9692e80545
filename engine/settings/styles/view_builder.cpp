/*
 * Sorts the manager's entries into the groups of one view. BuildStyleView offers each entry to a
 * ViewBuilder, which starts with a fixed row of groups and inserts cluster groups in sorted order
 * as styles need them. Finish then sorts the items, drops empty groups, adds dividers and moves
 * the groups into the view. ListVisibleGroups runs last, since it records positions among the
 * finished groups.
 */
#include "settings/styles/view_builder.h"

#include <algorithm>
#include <tuple>

#include "foundation/host/config.h"
#include "foundation/text/numbers.h"
#include "settings/looks/look_params.h"
#include "settings/styles/display_names.h"
#include "settings/styles/favorites.h"
#include "settings/styles/style_manager.h"

namespace {

using Kind = zv_style_group::Kind;

/// A cluster's text taken apart: "Vivid 2.1" is the text "Vivid", the number 2 and the dot number 1.
struct Cluster {
  // The largest value, so that a cluster without a number follows the numbered ones: "Vivid 2.1"
  // comes before "Vivid 2".
  static constexpr int32_t kNoNumber = INT32_MAX;

  explicit Cluster(std::string_view text) {
    // Digits count as a dot number only right after a dot. "Vivid 2.1" first loses "1" and the
    // dot, then "2" and the space. "Vivid 2" has no dot before its digits, so the 2 is its main
    // number.
    if (const size_t digits = TrailingDigitCount(text);
        digits > 0 && text.substr(0, text.size() - digits).ends_with('.')) {
      fDotNumber = CutNumber(text);
      text.remove_suffix(1);
    }
    if (TrailingDigitCount(text) > 0) {
      fNumber = CutNumber(text);
      if (text.ends_with(' ')) text.remove_suffix(1);
    }
    fText.Set(text);

    constexpr const char* kFirst[] = {"Corvane", "Classic", "Legacy", "Samsung"};
    // The names listed rank 0 to 3 by position, and a search without a match gives 4. An empty
    // text, which matches none, is moved on to 5, behind every named cluster.
    fRank = std::ranges::find_if(kFirst, [this](const char* name) { return fText.Matches(name); }) - kFirst;
    if (fText.IsEmpty()) ++fRank;
  }

  // Shortens the caller's text by its trailing digits and returns their value, or kNoNumber if
  // they do not parse.
  static int32_t CutNumber(std::string_view& text) {
    const std::string_view digits = text.substr(text.size() - TrailingDigitCount(text));
    text.remove_suffix(digits.size());
    return ParseNumber<int32_t>(digits).value_or(kNoNumber);
  }

  ptrdiff_t fRank = 0;
  dng_string fText;
  int32_t fNumber = kNoNumber;
  int32_t fDotNumber = kNoNumber;
};

std::strong_ordering CompareClusterGroups(const zv_style_group& a, const zv_style_group& b) {
  const Cluster first(a.fCluster), second(b.fCluster);
  // The comparison of the two texts stands in the first tuple against 0 in the second, and
  // likewise for the display names. Numbers compare by value, so "Vivid 2" precedes "Vivid 10".
  // ClusterGroupFor takes an equal result to mean the same group.
  return std::tuple(first.fRank, first.fText.Compare(second.fText), first.fNumber, first.fDotNumber,
                    a.fDisplayName.Compare(b.fDisplayName)) <=>
         std::tuple(second.fRank, 0, second.fNumber, second.fDotNumber, 0);
}

bool NeedsDivider(const zv_style_group& a, const zv_style_group& b) {
  const Cluster first(a.fCluster), second(b.fCluster);
  // The dot number is left out: "Vivid 2.1" and "Vivid 2.2" stand together, while "Vivid 3" is
  // divided from them.
  return a.fKind != b.fKind || first.fText != second.fText || first.fNumber != second.fNumber;
}

void SortItems(zv_style_group& group) {
  const auto rank = [&](const zv_style_group_item& item) {
    // False sorts before true, so colour precedes monochrome where the group separates them, and
    // items without a sort name come last.
    return std::tuple(item.fPriority, group.fSeparateMonochrome && item.fMonochrome, item.fSortName.IsEmpty());
  };
  std::ranges::stable_sort(group.fItems, [&](const zv_style_group_item& a, const zv_style_group_item& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    // The visible name settles equal sort names; if that is equal too, the stable sort keeps the
    // order of the entries.
    const int order = a.fSortName.Compare(b.fSortName);
    return (order != 0 ? order : a.fName.Compare(b.fName)) < 0;
  });
}

/// The default colour style leads its group, and the default monochrome one follows it.
int32_t Priority(const zv_style& style) {
  constexpr int32_t kFirst = -2, kSecond = -1;
  if (style.IsDefault()) return style.IsMonochrome() ? kSecond : kFirst;
  if (!style.IsProfileLook()) return 0;
  const dng_string base = SplitCameraProfileName(style.Name()).fBase;
  return base.Matches(kColorLookBase) ? kFirst : base.Matches(kMonochromeLookBase) ? kSecond : 0;
}

zv_style_group MakeGroup(Kind kind, std::string_view identity, dng_string displayName,
                         bool separateMonochrome = false) {
  // The digest comes from the fixed identity and not from the translated name, so a hidden group
  // stays hidden in another language. Changing an identity string would bring back groups that
  // users have hidden.
  dng_md5_printer printer;
  printer.Process(identity);
  return {kind, {}, std::move(displayName), separateMonochrome, printer.Result(), {}};
}

class ViewBuilder {
 public:
  ViewBuilder(const zv_style_manager& manager, StyleViewKind kind)
      : fPicture(manager.Setup()), fNamer(manager), fKind(kind) {
    const bool isColor = !fPicture.IsMonochrome();
    const auto profileGroup = [&](const std::string& id, const std::string& name) {
      const dng_string shown = manager.Localize("$$$/Tesv/Style/ProfileGroup/" + id + "=" + name);
      return MakeGroup(Kind::kProfiles, "Profiles" + name, shown, isColor);
    };
    // The order must match the enum of positions below, and the user's group must stay last,
    // because GroupFor, ClusterGroupFor and Finish find it there.
    fGroups = {
        MakeGroup(Kind::kFavorites, "Favorites", manager.Localize("$$$/Tesv/Style/Favorites=Favorites"),
                  isColor && !ListsPresets(kind)),
        profileGroup("Basic", "Basic"),
        profileGroup("CorvaneRaw", "Corvane Raw"),
        profileGroup("CameraMatching", "Camera Matching"),
        profileGroup("Profiles", "Profiles"),
        profileGroup("Legacy", "Legacy"),
        MakeGroup(Kind::kUser, "User", manager.Localize(ListsPresets(kind) ? kUserPresetsKey : kUserProfilesKey))};
  }

  bool Admits(const zv_style& style) const {
    // Preset views take presets only, and profile views take everything else.
    if (style.IsPreset() != ListsPresets(fKind)) return false;
    const dng_string& cluster = style.Metadata().fCluster;
    const bool isClassic = cluster.StartsWith("Classic");
    const bool isSamsung = cluster.StartsWith("Samsung");
    const bool isLegacy = isSamsung || cluster.StartsWith("Legacy");
    if (style.IsPreset() && isSamsung && !EngineConfigOrDefaults().fAdmitSamsungClusters) return false;

    // On a monochrome picture every style counts as monochrome, which leaves the view of colour
    // profiles empty.
    const bool isMonochrome = style.IsMonochrome() || fPicture.IsMonochrome();
    switch (fKind) {
      case StyleViewKind::kCurrentPresets: return !isClassic && !isLegacy;
      case StyleViewKind::kPresetsWithClassic: return !isLegacy;
      case StyleViewKind::kPresetsWithLegacy: return !isClassic;
      case StyleViewKind::kColorProfiles: return !isMonochrome;
      case StyleViewKind::kMonochromeProfiles: return isMonochrome;
      default: return true;
    }
  }

  void Add(const zv_style_list_entry& entry, int32_t styleIndex) {
    const zv_style& style = entry.fStyle;
    const auto longName = [&] { return fNamer.StyleDisplayName(style, NameLength::kLong).fText; };
    const auto [name, form] = fNamer.StyleDisplayName(style, NameLength::kShort);
    const zv_style_group_item item = {name,      form, fNamer.SortName(style), Priority(style), style.IsMonochrome(),
                                      styleIndex};

    // GroupFor may insert a group and move the others, so the reference into the groups is taken
    // only afterwards.
    const size_t group = GroupFor(style);
    zv_style_group_item& listed = fGroups[group].fItems.emplace_back(item);
    // Changes only the listed copy; the favourite below is made from the unchanged item.
    if (group == kLegacy) listed.fSortName = longName();
    if (!entry.fFavorite) return;

    // Among the favourites a style is without the group that explains its short name.
    zv_style_group_item& favorite = fGroups[kFavorites].fItems.emplace_back(item);
    if (style.IsPreset()) favorite.fName = longName();
    // Without a sort name the item would fall behind those that have one.
    if (favorite.fSortName.IsEmpty()) favorite.fSortName = longName();
  }

  /// The groups that have items, with dividers before the first and between those that do not belong together.
  zv_style_view Finish() && {
    // Both flags are read before the loop moves the groups away. They tell whether the groups have
    // items, even if the user hides them.
    zv_style_view view = {.fFavoritesShown = !fGroups[kFavorites].fItems.empty(),
                          .fUserGroupShown = !fGroups.back().fItems.empty()};
    const zv_style_group divider = MakeGroup(Kind::kDivider, "Divider", {});
    view.fGroups.push_back(divider);
    for (zv_style_group& group : fGroups) {
      if (group.fItems.empty()) continue;
      SortItems(group);
      // A size of 1 means that only the leading divider is there, and a second one must not follow
      // it.
      if (view.fGroups.size() > 1 && NeedsDivider(view.fGroups.back(), group)) view.fGroups.push_back(divider);
      view.fGroups.push_back(std::move(group));
    }
    return view;
  }

 private:
  /// Positions in `fGroups`. The clusters follow, and the user's group is last.
  enum : size_t { kFavorites, kBasic, kCorvaneRaw, kCameraMatching, kOtherProfiles, kLegacy, kFirstCluster };

  size_t GroupFor(const zv_style& style) {
    // The order of the tests matters: defaults go to the basic group whatever their name, and a
    // legacy profile goes to the legacy group even if its name starts with "Camera ".
    if (style.IsDefault()) return kBasic;
    if (!style.IsProfile() && !style.IsProfileLook()) {
      // A style that is no profile and names no group belongs to the user's group, the last one.
      return style.Group().IsEmpty() ? fGroups.size() - 1 : ClusterGroupFor(style);
    }
    if (style.IsLegacy(fPicture)) return kLegacy;
    if (style.Name().StartsWith("Corvane ")) return kCorvaneRaw;
    return style.Name().StartsWith("Camera ") ? kCameraMatching : kOtherProfiles;
  }

  size_t ClusterGroupFor(const zv_style& style) {
    const dng_string& cluster = style.Metadata().fCluster;
    zv_style_group group =
        MakeGroup(Kind::kCluster, "Cluster:" + cluster.Str() + "Group:" + style.Group().DefaultText().Str(),
                  fNamer.GroupDisplayName(style));
    group.fCluster = cluster;

    // Leaves out the user's group, so that new clusters go in front of it. The clusters before
    // this point are always sorted, as the binary search requires.
    const auto end = fGroups.end() - 1;
    auto place = std::partition_point(fGroups.begin() + kFirstCluster, end,
                                      [&](const auto& other) { return CompareClusterGroups(other, group) < 0; });
    // The end is tested first, since the user's group stands there and must not be compared. When
    // a group already matches, it keeps its own cluster and digest, and the new one is discarded.
    if (place == end || CompareClusterGroups(*place, group) != 0) place = fGroups.insert(place, std::move(group));
    return place - fGroups.begin();
  }

  // Refers to the manager's own setup, so the builder must not outlive the manager.
  const zv_style_manager_setup& fPicture;
  const zv_style_namer fNamer;
  const StyleViewKind fKind;
  std::vector<zv_style_group> fGroups;
};

void ListVisibleGroups(zv_style_view& view, const std::set<dng_fingerprint>& hidden) {
  std::vector<uint32_t>& visible = view.fVisibleGroups;
  const auto endsWithDivider = [&] { return !visible.empty() && view.fGroups[visible.back()].fKind == Kind::kDivider; };
  for (uint32_t position = 0; position < view.fGroups.size(); ++position) {
    const zv_style_group& group = view.fGroups[position];
    // A divider is skipped right after another visible one. With divider, A, divider, hidden B,
    // divider, C, the visible positions are 0, 1, 2 and 5.
    if (group.fKind == Kind::kDivider ? endsWithDivider() : hidden.contains(group.fDigest)) continue;
    // The counter moves only for a visible cluster group without a name. Such groups sort next to
    // each other, so the first position and the count describe them all.
    if (group.fKind == Kind::kCluster && group.fCluster.IsEmpty() && view.fUnnamedClusterCount++ == 0) {
      view.fFirstUnnamedCluster = static_cast<uint32_t>(visible.size());
    }
    visible.push_back(position);
  }
  // Removes a divider left at the end by hidden groups; if every group is hidden, the leading
  // divider remains.
  if (visible.size() > 1 && endsWithDivider()) visible.pop_back();
}

}  // namespace

zv_style_view BuildStyleView(const zv_style_manager& manager, StyleViewKind kind,
                             const zv_favorite_styles_list& marks) {
  ViewBuilder builder(manager, kind);
  for (int32_t index = 0; const zv_style_list_entry& entry : manager.Entries()) {
    if (builder.Admits(entry.fStyle) && !marks.IsHidden(entry.fStyle, manager.Setup())) builder.Add(entry, index);
    // Counts refused entries too, because the index must fit the manager's whole list.
    ++index;
  }
  zv_style_view view = std::move(builder).Finish();
  ListVisibleGroups(view, (ListsPresets(kind) ? marks.fPresets : marks.fProfiles).fHiddenGroups);
  return view;
}
