/*
 * Maps alias property names to the actual properties they stand for. DefineAlias checks both
 * names, refuses conflicts, then links the new entry with those already stored, so that one Find
 * gives the final target. StandardAliases builds a shared table from kStandardAliases on first
 * use, through the same DefineAlias. Where an alias stands for one item of an array, ItemStep
 * gives the path step that leads to that item.
 */
#include "metadata/xmp/model/aliases.h"

#include "metadata/xmp/model/error.h"

namespace {

struct StandardAlias {
  std::string_view fAlias;
  std::string_view fActual;
  XMP_Options fArrayForm = 0;
};

// The third column picks between an item and the whole: xmp:Author is the first item of
// dc:creator, while xmp:Authors is the entire array.
constexpr StandardAlias kStandardAliases[] = {
    {"xmp:Author", "dc:creator", OptOrdered},
    {"xmp:Authors", "dc:creator"},
    {"xmp:Description", "dc:description"},
    {"xmp:Format", "dc:format"},
    {"xmp:Keywords", "dc:subject"},
    {"xmp:Locale", "dc:language"},
    {"xmp:Title", "dc:title"},
    {"xmpRights:Copyright", "dc:rights"},
    {"pdf:Author", "dc:creator", OptOrdered},
    {"pdf:BaseURL", "xmp:BaseURL"},
    {"pdf:CreationDate", "xmp:CreateDate"},
    {"pdf:Creator", "xmp:CreatorTool"},
    {"pdf:ModDate", "xmp:ModifyDate"},
    {"pdf:Subject", "dc:description", OptAltText},
    {"pdf:Title", "dc:title", OptAltText},
    {"marlette:Author", "dc:creator", OptOrdered},
    {"marlette:Caption", "dc:description", OptAltText},
    {"marlette:Copyright", "dc:rights", OptAltText},
    {"marlette:Keywords", "dc:subject"},
    {"marlette:Marked", "xmpRights:Marked"},
    {"marlette:Title", "dc:title", OptAltText},
    {"marlette:WebStatement", "xmpRights:WebStatement"},
    {"tiff:Artist", "dc:creator", OptOrdered},
    {"tiff:Copyright", "dc:rights"},
    {"tiff:DateTime", "xmp:ModifyDate"},
    {"exif:DateTimeDigitized", "xmp:CreateDate"},
    {"tiff:ImageDescription", "dc:description", OptAltText},
    {"tiff:Software", "xmp:CreatorTool"},
    {"png:Author", "dc:creator", OptOrdered},
    {"png:Copyright", "dc:rights", OptAltText},
    {"png:CreationTime", "xmp:CreateDate"},
    {"png:Description", "dc:description", OptAltText},
    {"png:ModificationTime", "xmp:ModifyDate"},
    {"png:Software", "xmp:CreatorTool"},
    {"png:Title", "dc:title", OptAltText},
};

void DefineStandardAliases(XMP_AliasTable& table) {
  // Relies on every prefix in the list being registered before the table is built.
  const auto schemaOf = [](std::string_view name) { return *RegisteredNamespaces().URIForPrefix(PrefixOf(name)); };
  for (const auto& [alias, actual, form] : kStandardAliases) {
    table.DefineAlias(schemaOf(alias), alias, schemaOf(actual), actual, form);
  }
}

[[noreturn]] void ThrowConflict(const char* message) { ThrowXMP(XMP_ErrorId::kBadParameter, message); }

/// Makes `alias`, whose actual property has turned out to be an alias for `target`, name the target directly.
void Redirect(XMP_Alias& alias, const XMP_Alias& target) {
  // At most one of the two forms is set here, since DefineAlias has refused an item of an item, so
  // the OR keeps whichever there is.
  alias = {target.fSchema, target.fName, alias.fArrayForm | target.fArrayForm};
}

}  // namespace

XPathStep XMP_Alias::ItemStep() const {
  if (fArrayForm & OptAltText) return {XPathStep::Kind::kQualifierSelector, "[?xml:lang=\"x-default\"]"};
  return {XPathStep::Kind::kIndex, "[1]"};
}

void XMP_AliasTable::DefineAlias(std::string_view aliasSchema, std::string_view aliasName,
                                 std::string_view actualSchema, std::string_view actualName, XMP_Options arrayForm) {
  const XPath aliasPath = ParseXPathSteps(aliasSchema, aliasName);
  const XPath actualPath = ParseXPathSteps(actualSchema, actualName);
  if (aliasPath.fSteps.size() != 1 || actualPath.fSteps.size() != 1) {
    ThrowXMP(XMP_ErrorId::kBadPath, "Alias and actual property names must be simple");
  }
  XMP_Alias actual{std::string(actualSchema), actualPath.RootName(), CheckPropertyOptions(arrayForm, std::nullopt)};
  if (actual.fArrayForm & ~OptArrayFormMask) ThrowXMP(XMP_ErrorId::kBadOptions, "Only array form flags are allowed");

  // Defining an alias again changes nothing if form and target equal the stored entry; otherwise
  // it is a conflict.
  if (const XMP_Alias* existing = Find(aliasPath.RootName())) {
    if (existing->fArrayForm != actual.fArrayForm) ThrowConflict("Mismatch with existing alias array form");
    if (existing->fName != actual.fName) ThrowConflict("Mismatch with existing actual name");
    return;
  }

  constexpr const char* kItemOfItem = "Can't alias an array item to an array item";
  // The new target may itself be an alias. One lookup is enough, as stored entries already name
  // final targets.
  if (const XMP_Alias* target = Find(actual.fName)) {
    if (actual.fArrayForm && target->fArrayForm) ThrowConflict(kItemOfItem);
    Redirect(actual, *target);
  }
  // Checked in a pass of its own, so that a conflict throws before any entry has been redirected.
  for (const auto& [name, earlier] : fAliases) {
    if (earlier.fName == aliasPath.RootName() && earlier.fArrayForm && actual.fArrayForm) ThrowConflict(kItemOfItem);
  }
  // The new alias may be the target of earlier ones: with A stored as an alias for B, defining B
  // as an alias for C moves A to C.
  for (auto& [name, earlier] : fAliases) {
    if (earlier.fName == aliasPath.RootName()) Redirect(earlier, actual);
  }
  fAliases.emplace(aliasPath.RootName(), std::move(actual));
}

const XMP_Alias* XMP_AliasTable::Find(std::string_view qualifiedName) const {
  const auto entry = fAliases.find(qualifiedName);
  return entry == fAliases.end() ? nullptr : &entry->second;
}

// The initialiser of the static runs once, and other threads that call meanwhile wait for it.
const XMP_AliasTable& StandardAliases() {
  // Never destroyed, like the namespaces.
  static const XMP_AliasTable& table = []() -> XMP_AliasTable& {
    auto& standard = *new XMP_AliasTable;
    DefineStandardAliases(standard);
    return standard;
  }();
  return table;
}
