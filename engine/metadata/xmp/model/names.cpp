/*
 * Checks XML names, normalizes language tags and keeps the two-way table of namespaces. The table
 * holds one map from URI to prefix with its colon and one from bare prefix to URI, and Register
 * fills both under a single write lock so that they agree. Lookups take the read lock and return
 * views into the maps. CheckQualifiedName joins the two halves, since it accepts a name only if
 * its prefix is in the table of the process.
 */
#include "metadata/xmp/model/names.h"

#include <algorithm>
#include <utility>

#include "foundation/text/ascii.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/unicode.h"
#include "metadata/xmp/namespaces.h"

namespace {

bool IsXMLNameChar(char32_t c) {
  return IsXMLNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// Takes one character off the front of `text`, which must not be empty. ASCII is handled here, and
// only longer sequences go to TakeCodePoint.
char32_t TakeCharacter(std::string_view& text) {
  const auto byte = static_cast<uint8_t>(text.front());
  if (byte >= 0x80) return TakeCodePoint(text);
  text.remove_prefix(1);
  return byte;
}

std::string_view WithoutColon(std::string_view prefix) {
  if (prefix.ends_with(':')) prefix.remove_suffix(1);
  return prefix;
}

}  // namespace

bool IsXMLNameStartChar(char32_t c) {
  if (c < 0x80) return IsLetter(static_cast<char>(c)) || c == '_';
  // The gaps are deliberate exclusions: 0xD7, for one, lies between the first two ranges and is
  // refused.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D},
      {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
  return std::ranges::any_of(kRanges, [c](const auto& range) { return c >= range.first && c <= range.second; });
}

void CheckXMLName(std::string_view name) {
  if (name.empty()) ThrowXMP(XMP_ErrorId::kBadPath, "Empty XML name");
  bool valid = IsXMLNameStartChar(TakeCharacter(name));
  while (valid && !name.empty()) valid = IsXMLNameChar(TakeCharacter(name));
  if (!valid) ThrowXMP(XMP_ErrorId::kBadPath, "Bad XML name");
}

void CheckQualifiedName(std::string_view name) {
  if (name.empty()) ThrowXMP(XMP_ErrorId::kBadPath, "Empty qualified name");
  const std::string_view prefix = PrefixOf(name);
  // The prefix includes its colon, so a size of 0 means no colon, as in "title", and 1 means
  // nothing before it, as in ":title". A second colon fails in CheckXMLName.
  if (prefix.size() < 2) ThrowXMP(XMP_ErrorId::kBadPath, "Ill-formed qualified name");
  CheckXMLName(WithoutColon(prefix));
  CheckXMLName(name.substr(prefix.size()));
  if (!RegisteredNamespaces().URIForPrefix(prefix)) {
    ThrowXMP(XMP_ErrorId::kBadPath, "Unknown namespace prefix for qualified name");
  }
}

std::string NormalizeLanguageTag(std::string_view tag) {
  std::string normal(tag);
  for (char& c : normal) c = ToLower(c);
  // Without a hyphen, npos + 1 wraps to 0, which the next line takes as no second subtag.
  const size_t second = tag.find('-') + 1;
  // For "en-us" the second subtag starts at 3 and ends at 5, so it becomes "US". In "zh-hans-cn"
  // it ends at 7, and the whole tag stays in lower case.
  if (second != 0 && std::min(tag.find('-', second), tag.size()) == second + 2) {
    for (char& c : std::span(normal).subspan(second, 2)) c = ToUpper(c);
  }
  return normal;
}

// Copies the entries under the other table's lock; the new table has a lock of its own.
XMP_NamespaceTable::XMP_NamespaceTable(const XMP_NamespaceTable& other) {
  const XMP_LockGuard guard(other.fLock, XMP_Access::kRead);
  fPrefixByURI = other.fPrefixByURI;
  fEntryByBarePrefix = other.fEntryByBarePrefix;
}

XMP_NamespaceTable::Registration XMP_NamespaceTable::Register(std::string_view uri, std::string_view suggestedPrefix) {
  const std::string_view suggested = WithoutColon(suggestedPrefix);
  CheckXMLName(suggested);

  // Held from the search to the insertion, so that two threads cannot give one URI two prefixes.
  const XMP_LockGuard guard(fLock, XMP_Access::kWrite);
  auto entry = fPrefixByURI.find(uri);
  if (entry == fPrefixByURI.end()) {
    const std::string bare = FreePrefix(suggested);
    fEntryByBarePrefix.emplace(bare, PrefixEntry{std::string(uri)});
    entry = fPrefixByURI.emplace(uri, bare + ':').first;
  }
  // The views stay valid when the map grows, because an unordered_map does not move its elements
  // on rehashing.
  return {entry->first, entry->second, WithoutColon(entry->second) == suggested};
}

// The caller must hold the write lock, as this advances fClashes. If "ns" is taken, the first try
// is "ns_1_"; should that be registered too, "ns_2_" follows.
std::string XMP_NamespaceTable::FreePrefix(std::string_view bare) {
  const auto taken = fEntryByBarePrefix.find(bare);
  if (taken == fEntryByBarePrefix.end()) return std::string(bare);
  for (;;) {
    std::string numbered = taken->first + '_' + std::to_string(++taken->second.fClashes) + '_';
    if (!fEntryByBarePrefix.contains(numbered)) return numbered;
  }
}

std::optional<std::string_view> XMP_NamespaceTable::PrefixForURI(std::string_view uri) const {
  const XMP_LockGuard guard(fLock, XMP_Access::kRead);
  const auto entry = fPrefixByURI.find(uri);
  if (entry == fPrefixByURI.end()) return std::nullopt;
  return entry->second;
}

std::optional<std::string_view> XMP_NamespaceTable::URIForPrefix(std::string_view prefix) const {
  const XMP_LockGuard guard(fLock, XMP_Access::kRead);
  const auto entry = fEntryByBarePrefix.find(WithoutColon(prefix));
  if (entry == fEntryByBarePrefix.end()) return std::nullopt;
  return entry->second.fURI;
}

XMP_NamespaceTable& RegisteredNamespaces() {
  // Never destroyed: background threads may still be reading metadata while the process ends.
  static XMP_NamespaceTable& table = []() -> XMP_NamespaceTable& {
    auto& standard = *new XMP_NamespaceTable;
    // Registered before anyone else can reach the table, so a later URI that suggests one of these
    // prefixes gets a numbered form.
    for (const auto& [uri, prefix] : kStandardNamespaces) standard.Register(uri, prefix);
    return standard;
  }();
  return table;
}
