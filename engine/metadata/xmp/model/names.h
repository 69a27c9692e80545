#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "metadata/xmp/model/access_lock.h"

/// The NameStartChar production of XML 1.0, without the colon.
bool IsXMLNameStartChar(char32_t codePoint);
/// Throws unless `name` is an XML name without a colon.
void CheckXMLName(std::string_view name);
/// Throws unless `name` is a registered prefix, a colon and an XML name.
void CheckQualifiedName(std::string_view name);
/// Up to and including the first colon; empty when there is none.
inline std::string_view PrefixOf(std::string_view name) { return name.substr(0, name.find(':') + 1); }

/// "EN-us" becomes "en-US": lower case throughout, but for a second subtag of two letters.
std::string NormalizeLanguageTag(std::string_view tag);

struct XMP_StringHash : std::hash<std::string_view> {
  using is_transparent = void;
};
/// A map that is searched with a string_view, without a copy.
template <class Value>
using XMP_StringMap = std::unordered_map<std::string, Value, XMP_StringHash, std::equal_to<>>;

/// Pairs each namespace URI with one prefix. Prefixes include their colon. Entries are never removed, so the texts
/// handed out live as long as the table. Any thread may use it.
class XMP_NamespaceTable {
 public:
  struct Registration {
    std::string_view fURI;
    std::string_view fPrefix;
    bool fIsSuggested = false;
  };

  XMP_NamespaceTable() = default;
  XMP_NamespaceTable(const XMP_NamespaceTable& other);

  /// A known URI keeps its prefix; a prefix that is taken gets a number, as in "ns_1_:".
  Registration Register(std::string_view uri, std::string_view suggestedPrefix);
  std::optional<std::string_view> PrefixForURI(std::string_view uri) const;
  /// The colon may be left out.
  std::optional<std::string_view> URIForPrefix(std::string_view prefix) const;

 private:
  struct PrefixEntry {
    std::string fURI;
    uint32_t fClashes = 0;  ///< Where the search for a free numbered form of this prefix resumes.
  };

  std::string FreePrefix(std::string_view bare);

  mutable XMP_AccessLock fLock;
  XMP_StringMap<std::string> fPrefixByURI;
  XMP_StringMap<PrefixEntry> fEntryByBarePrefix;
};

/// The table of the process; it starts with the standard namespaces.
XMP_NamespaceTable& RegisteredNamespaces();
