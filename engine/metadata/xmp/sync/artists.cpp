/*
 * Folds a list of creators into one text and back. Joining quotes just the names that would
 * otherwise be misread, doubling the quotes inside them; splitting takes names off the front of
 * one shrinking view until it is empty.
 */
#include "metadata/xmp/sync/artists.h"

#include <optional>
#include <string>

#include "foundation/text/ascii.h"

namespace {

constexpr std::string_view kSeparator = "; ";

std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) quoted.append(c == '"' ? 2 : 1, c);
  return quoted + '"';
}

/// Takes a name up to its closing quote; nothing when there is none.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  // The opening quote is already gone. A doubled quote continues the name as a single one, so
  // `a""b"` gives `a"b`.
  std::string name;
  for (size_t quote; (quote = text.find('"')) != text.npos; name += '"') {
    name += text.substr(0, quote);
    text.remove_prefix(quote + 1);
    if (!SkipPrefix(text, "\"")) return name;
  }
  return std::nullopt;
}

std::optional<std::string> TakeName(std::string_view& text) {
  if (SkipPrefix(text, "\"")) return TakeQuoted(text);
  std::string name(text.substr(0, text.find(kSeparator)));
  text.remove_prefix(name.size());
  return name;
}

}  // namespace

dng_string JoinArtists(const dng_string_list& creators) {
  std::string text;
  for (const dng_string& name : creators) {
    if (&name != &creators[0]) text += kSeparator;
    text += name.Contains(kSeparator) || name.StartsWith("\"") ? Quoted(name) : name.Str();
  }
  return dng_string(text);
}

dng_string_list SplitArtists(std::string_view artists) {
  dng_string_list creators;
  for (std::string_view rest = artists; !rest.empty();) {
    const auto name = TakeName(rest);
    const bool isLast = rest.empty();
    // What follows a closing quote must be the separator or the end; `"A"B` therefore comes back
    // whole, as one creator.
    if (!name || (!isLast && !SkipPrefix(rest, kSeparator))) return {dng_string(artists)};
    if (!isLast || !name->empty()) creators.Append(*name);
  }
  return creators;
}
