/*
 * Turns styles into the names that are shown, by cutting their stored English names into known
 * parts, translating these and joining them again. StyleDisplayName picks the path: default
 * renderings have fixed names, profile names go through LocalizeProfileName, and other styles
 * through LocalizeMetadataText. Unknown words pass through unchanged, so a name without a
 * translation still appears. Translations come from the style manager, and the methods keep no
 * state of their own.
 */
#include "settings/styles/display_names.h"

#include <algorithm>

#include "foundation/text/ascii.h"
#include "settings/looks/look_params.h"
#include "settings/styles/style_manager.h"
#include "settings/styles/style_words.h"

namespace {

constexpr char kPostfixTemplate[] = "$$$/Tesv/Style/Profile/PostfixTemplate=^0 ^1";
constexpr char kBlackAndWhiteTemplate[] = "$$$/Tesv/Style/Profile/BWTemplate=^0 B&W";
constexpr char kGroupShortTemplate[] = "$$$/Tesv/Style/Profile/GroupShortTemplate=^0 - ^1";

/// Ignores case.
bool CutSuffix(dng_string& text, std::string_view suffix) {
  // On a miss the text stays whole, so a caller can try one suffix after another.
  if (!text.EndsWith(suffix)) return false;
  text.Truncate(text.Length() - suffix.size());
  return true;
}

dng_string Joined(std::string_view first, std::string_view second) {
  return dng_string(std::string(first).append(" ").append(second));
}

}  // namespace

// Walks back from the end: "Look 12" gives 2, a text of digits gives its length, and one without a
// digit at its end gives 0.
size_t TrailingDigitCount(std::string_view text) {
  return std::find_if_not(text.rbegin(), text.rend(), IsDigit) - text.rbegin();
}

// Decides whose translations apply: a cluster with one of these beginnings is translated through
// the word table, another by the style's own texts.
bool IsBuiltInCluster(const dng_string& cluster) {
  constexpr const char* kPrefixes[] = {"Corvane", "Classic", "Legacy", "Samsung"};
  return std::ranges::any_of(kPrefixes, [&](const char* prefix) { return cluster.StartsWith(prefix); });
}

// Fills ^1 first, so that a "^1" inside `first` is not taken for a placeholder.
dng_string zv_style_namer::Fill(std::string_view templateKey, std::string_view first, std::string_view second) const {
  dng_string text = fManager.Localize(templateKey);
  text.Replace("^1", second);
  text.Replace("^0", first);
  return text;
}

dng_string zv_style_namer::LocalizeFromTable(const dng_string& word, std::span<const zv_style_word> table) const {
  const auto found = std::ranges::find_if(table, [&](const zv_style_word& row) { return word.Matches(row.fWord); });
  return found != table.end() ? fManager.Localize(found->fKey) : word;
}

zv_display_name zv_style_namer::LocalizeCameraName(dng_string postfix, NameLength length) const {
  const bool isShort = length == NameLength::kShort;
  dng_string variant;
  // The first row that fits ends the search, so the table's order decides between overlapping
  // endings and one variant at most is cut. It must go before the lookup below, which matches the
  // whole remaining text.
  for (const zv_style_word& row : isShort ? ProfileShortPostPostfixWords() : ProfilePostPostfixWords()) {
    if (!CutSuffix(postfix, row.fWord)) continue;
    variant = fManager.Localize(row.fKey);
    break;
  }
  postfix = LocalizeFromTable(postfix, ProfilePostfixWords());
  postfix.Append(variant);
  // The short form drops the word for camera and says so in the result.
  if (isShort) return {postfix, StyleNameForm::kWithoutCameraPrefix};
  return {Fill(kPostfixTemplate, fManager.Localize("$$$/Tesv/Style/Profile/Prefix/Camera=Camera"), postfix)};
}

zv_display_name zv_style_namer::LocalizeProfileName(const dng_string& name, NameLength length) const {
  dng_string base = SplitCameraProfileName(name).fBase;
  // Takes what follows the base, by length, so the base has to be the beginning of the name. The
  // minimum keeps substr from throwing if the base is longer.
  dng_string version(name.View().substr(std::min(base.Length(), name.Length())));
  if (length == NameLength::kShort) {
    // The form with the space goes first: "beta 2" becomes "b2", where the other order would leave
    // "b 2".
    version.Replace("beta ", "b");
    version.Replace("beta", "b");
  }

  zv_display_name shown;
  // These tests also remove the prefix they find, so each branch looks up the remainder alone.
  if (base.TrimLeading("Corvane ")) {
    shown = {Fill(kPostfixTemplate, "Corvane", LocalizeFromTable(base, ProfilePostfixWords()))};
  } else if (base.TrimLeading("Camera ")) {
    shown = LocalizeCameraName(base, length);
  } else {
    shown = {LocalizeFromTable(base, ProfileNameWords())};
  }
  // Added after the lookup, because the tables are matched against names without a version.
  shown.fText.Append(version);
  return shown;
}

// Tries the whole text, then splits off one part and calls itself on the rest, which is shorter
// each time, so it ends. If the table has no longer match, "Soft B&W 02" gives up "02", then
// "B&W", and then looks up "Soft".
dng_string zv_style_namer::LocalizeWords(std::string_view text) const {
  const std::span<const zv_style_word> words = StyleWords();
  if (const auto whole = std::ranges::find(words, text, &zv_style_word::fWord); whole != words.end()) {
    return fManager.Localize(whole->fKey);
  }

  constexpr std::string_view kDash = " - ";
  // Splits at the first dash; further ones are handled when the right side is translated.
  if (const size_t dash = text.find(kDash); dash != text.npos) {
    return Fill(kGroupShortTemplate, LocalizeWords(text.substr(0, dash)),
                LocalizeWords(text.substr(dash + kDash.size())));
  }

  const auto endsWithWord = [&](std::string_view word) {
    // Demands at least one character before the space, so that something remains to translate. The
    // text "B&W" alone does not match.
    return text.size() > word.size() + 1 && text.ends_with(word) && text[text.size() - word.size() - 1] == ' ';
  };
  const auto localizeBefore = [&](std::string_view word) {
    return LocalizeWords(text.substr(0, text.size() - word.size() - 1));
  };

  const std::string_view number = text.substr(text.size() - TrailingDigitCount(text));
  // An empty number would match a text that merely ends in a space, hence the first test. In "F12"
  // the digits follow no space, so the name stays in one piece.
  if (!number.empty() && endsWithWord(number)) return Joined(localizeBefore(number), number);
  if (endsWithWord("B&W")) return Fill(kBlackAndWhiteTemplate, localizeBefore("B&W"));
  // Comes after the ending, so "B&W" at the end takes precedence. On success `text` has already
  // lost the prefix.
  if (SkipPrefix(text, "B&W ")) return Joined(fManager.Localize("$$$/Tesv/Style/Group/B&W=B&W"), LocalizeWords(text));
  // Works from the end only: if the last word is unknown, the text is returned whole, even if
  // earlier words are in the table.
  if (const auto last = std::ranges::find_if(words, endsWithWord, &zv_style_word::fWord); last != words.end()) {
    return Joined(localizeBefore(last->fWord), fManager.Localize(last->fKey));
  }
  return dng_string(text);
}

dng_string zv_style_namer::LocalizeMetadataText(const dng_local_string& text, const zv_style_metadata& metadata) const {
  return IsBuiltInCluster(metadata.fCluster) ? LocalizeWords(text.DefaultText()) : text.LocalText(fManager.Language());
}

zv_display_name zv_style_namer::StyleDisplayName(const zv_style& style, NameLength length) const {
  if (style.IsDefault()) {
    return {fManager.Localize(style.IsMonochrome() ? "$$$/Tesv/Style/Default/Monochrome=Monochrome"
                                                   : "$$$/Tesv/Style/Default/Color=Color")};
  }
  // Looks made from profiles with this prefix are named like profiles, so both read alike in a
  // list.
  if (style.IsProfile() || (style.IsProfileLook() && style.Name().StartsWith("Corvane "))) {
    dng_string name = style.Name();
    // A look carries the black-and-white mark in its name, where it would spoil the table lookup.
    // It is cut off here and put back through the template, which lets a translation place it
    // differently.
    const bool blackAndWhite = style.IsLook() ? CutSuffix(name, kBlackAndWhiteSuffix) : style.IsMonochromeRendering();
    zv_display_name shown = LocalizeProfileName(name, length);
    if (blackAndWhite) shown.fText = Fill(kBlackAndWhiteTemplate, shown.fText);
    return shown;
  }
  if (!style.IsLook() && !style.Preset().IsApplied()) return {fManager.Localize("$$$/Tesv/Style/Preset/None=None")};

  const zv_style_metadata& metadata = style.Metadata();
  // Falls back to the full name if the style has no short one.
  const bool useShortName = length == NameLength::kShort && metadata.fShortName.NotEmpty();
  return {LocalizeMetadataText(useShortName ? metadata.fShortName : metadata.fName, metadata)};
}

dng_string zv_style_namer::SortName(const zv_style& style) const {
  return LocalizeMetadataText(style.Metadata().fSortName, style.Metadata());
}

dng_string zv_style_namer::GroupDisplayName(const zv_style& style) const {
  const dng_local_string& group = style.Group();
  // Presets are excluded, so one whose group happens to have this text is treated as an ordinary
  // group.
  if (!style.IsPreset() && group.DefaultText() == kProfilesGroupName) return fManager.Localize(kProfilesGroupKey);
  // An empty group stands for the user's own styles, with separate titles for presets and the
  // rest.
  if (group.IsEmpty()) return fManager.Localize(style.IsPreset() ? kUserPresetsKey : kUserProfilesKey);
  return LocalizeMetadataText(group, style.Metadata());
}
