/*
 * Rewrites a freshly parsed property tree so that later code finds each known property under one
 * name and in one form. It runs in passes that build on each other: simple Dublin Core values
 * become arrays, aliases give way to the properties they stand for, known slips are repaired, and
 * schemas left empty are removed. The passes edit the tree in place and pass nodes on by
 * ownership. Mismatches go to the error callback, while dates and rights statements that can't be
 * handled are left as they were.
 */
#include "metadata/xmp/packet/normalize.h"

#include <algorithm>
#include <utility>

#include "foundation/text/ascii.h"
#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/path.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/tools/date_time.h"

namespace {

// The array form that a property gets when it was written as simple text. Properties that are
// arrays already are not checked against this table.
constexpr std::pair<std::string_view, XMP_Options> kDublinCoreArrays[] = {
    {"dc:creator", OptSequence},
    {"dc:date", OptSequence},
    {"dc:description", OptLanguageAlternative},
    {"dc:rights", OptLanguageAlternative},
    {"dc:title", OptLanguageAlternative},
    {"dc:contributor", OptArray},
    {"dc:language", OptArray},
    {"dc:publisher", OptArray},
    {"dc:relation", OptArray},
    {"dc:subject", OptArray},
    {"dc:type", OptArray},
};

// Arrays that RepairLangAltArray turns into language alternatives. The Dublin Core ones are listed
// above too, but there only simple values are converted.
constexpr std::pair<std::string_view, std::string_view> kLanguageAlternatives[] = {
    {kNamespaceDC, "dc:description"},     {kNamespaceDC, "dc:rights"},
    {kNamespaceDC, "dc:title"},           {kNamespaceXMPRights, "xmpRights:UsageTerms"},
    {kNamespaceEXIF, "exif:UserComment"},
};

// Null when the schema or the property is missing. The name includes its prefix. The root is
// const, but the node that comes back may be changed.
XMP_Node* TopLevel(const XMP_Node& root, std::string_view schema, std::string_view name) {
  const XMP_Node* node = root.Child(schema);
  return node ? node->Child(name) : nullptr;
}

void EnsureLanguage(XMP_Node& item, std::string_view language) {
  // A language that is already there is kept, so this can be called on items of mixed origin.
  if (!item.Language()) item.AddQualifier(XMP_Node::Make(kXMP_LanguageName, language));
}

/// Makes a simple property an array whose only item has its value and qualifiers.
void WrapInArray(XMP_Node& property, XMP_Options form) {
  // What is to be kept must be copied into the item before Clear() resets the property.
  auto item = XMP_Node::Make(kXMP_ArrayItemName, property.fValue, property.fOptions);
  CloneNodeChildren(property, *item);
  if (form & OptAltText) EnsureLanguage(*item, kXMP_DefaultLanguage);
  property.Clear(form);
  property.AppendChild(std::move(item));
}

void NormalizeDublinCore(XMP_Node& root) {
  for (const auto& [name, form] : kDublinCoreArrays) {
    XMP_Node* property = TopLevel(root, kNamespaceDC, name);
    // Skipping whatever is no longer simple makes the pass repeatable, which the alias pass relies
    // on.
    if (!property || !property->IsSimple()) continue;
    // An empty text becomes an array without items, not an array with one empty item.
    if (property->fValue.empty()) {
      property->Clear(form);
    } else {
      WrapInArray(*property, form);
    }
  }
}

// Declared ahead because the two comparisons call each other down the tree.
bool SameContent(const XMP_Node& a, const XMP_Node& b);

// Order counts, and lists of different length are unequal. Unlike SameContent, this also compares
// names, options and qualifiers.
bool SameNodes(const XMP_Node::List& a, const XMP_Node::List& b) {
  return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
    return x->fName == y->fName && x->fOptions == y->fOptions && SameContent(*x, *y) &&
           SameNodes(x->fQualifiers, y->fQualifiers);
  });
}

// Leaves out the name, options and qualifiers of the two nodes themselves: an alias and its actual
// property differ in name by nature, and an item may carry a language that the alias lacks.
bool SameContent(const XMP_Node& a, const XMP_Node& b) {
  return a.fValue == b.fValue && SameNodes(a.fChildren, b.fChildren);
}

// Used when the array has no item yet for the alias to stand for. The new item goes to the front,
// where ResolveAlias looks for it in a plain array and where x-default belongs in a language
// alternative.
void MoveAliasToArrayItem(XMP_Node::Owner property, XMP_Node& array, GenericErrorCallback& errors) {
  if (array.Has(OptAltText)) {
    if (property->Language()) {
      errors.ReportFatal(XMP_ErrorId::kBadXMP, "Alias to x-default already has a language qualifier");
    }
    EnsureLanguage(*property, kXMP_DefaultLanguage);
  }
  property->fName = kXMP_ArrayItemName;
  array.InsertChild(0, std::move(property));
}

/// The property takes the place of the actual one, or is dropped when that is there as well.
void ResolveAlias(XMP_Node::Owner property, XMP_Node& root, bool strict, GenericErrorCallback& errors) {
  // Requires a name from the alias table; the caller passes only nodes that were flagged with
  // OptAliasName.
  const XMP_Alias& alias = *StandardAliases().Find(property->fName);
  // Many writers put the whole array under the name of an alias for one of its items.
  const bool isItem = alias.fArrayForm != 0 && !property->Has(OptArray);
  XMP_Node& schema = EnsureSchemaNode(root, alias.fSchema);
  XMP_Node* actual = schema.Child(alias.fName);

  // The simple case: the node is renamed and changes schema, keeping its value, children and
  // qualifiers.
  if (!actual && !isItem) {
    property->fName = alias.fName;
    schema.AppendChild(std::move(property));
    return;
  }
  // An alias for an item needs an array to go into. The new one is empty, so the lookup below
  // finds no item and the property is inserted.
  if (!actual) actual = &schema.AppendChild(XMP_Node::Make(alias.fName, {}, alias.fArrayForm));
  if (isItem && actual->Has(OptArray)) {
    XMP_Node& array = *actual;
    // An alias for an item means the x-default item in a language alternative and the first item
    // in other arrays.
    actual = array.fChildren.empty() ? nullptr
             : array.Has(OptAltText) ? array.ItemInLanguage(kXMP_DefaultLanguage)
                                     : array.fChildren.front().get();
    if (!actual) return MoveAliasToArrayItem(std::move(property), array, errors);
  }
  // From here the actual value wins, and the property is destroyed on return. Only strict parsing
  // insists that the two agree.
  if (strict && !SameContent(*property, *actual)) {
    errors.ReportFatal(XMP_ErrorId::kBadXMP, "Mismatch between alias and base nodes");
  }
}

void ResolveTopLevelAliases(XMP_Node& root, bool strict, GenericErrorCallback& errors) {
  root.fOptions &= ~OptTreeHasAliases;
  // Gathered first, because resolving detaches nodes and may add schemas, which would upset the
  // loops over these lists.
  std::vector<XMP_Node*> aliased;
  for (const auto& schema : root.fChildren) {
    for (const auto& property : schema->fChildren) {
      if (property->Has(OptAliasName)) aliased.push_back(property.get());
    }
  }
  for (XMP_Node* property : aliased) {
    // Cleared before the move, since the node may go on living under its actual name.
    property->fOptions &= ~OptAliasName;
    ResolveAlias(property->Detach(), root, strict, errors);
    // Resolving may have put a simple value under a Dublin Core name. It must be an array before
    // another alias for the same property is compared with it.
    NormalizeDublinCore(root);
  }
}

/// A time stamp without a date borrows that of the picture.
void RepairGPSTimeStamp(const XMP_Node& root) {
  XMP_Node* stamp = TopLevel(root, kNamespaceEXIF, "exif:GPSTimeStamp");
  const XMP_Node* taken = TopLevel(root, kNamespaceEXIF, "exif:DateTimeOriginal");
  // By now the date of digitising goes by its actual name.
  if (!taken) taken = TopLevel(root, kNamespaceXMP, "xmp:CreateDate");
  if (!stamp || !taken) return;
  try {
    XmpDateTime time = ParseDateTime(stamp->fValue);
    // A stamp with any part of a date is left alone; only one whose year, month and day are all 0
    // is completed. Its own time of day is kept.
    if (time.fYear != 0 || time.fMonth != 0 || time.fDay != 0) return;
    const XmpDateTime date = ParseDateTime(taken->fValue);
    time.fYear = date.fYear;
    time.fMonth = date.fMonth;
    time.fDay = date.fDay;
    stamp->fValue = FormatDateTime(time);
  } catch (const XMP_Error&) {
    // A text that is not a date stays as it is.
  }
}

/// The audio and video schema's copyright goes to the end of the default rights statement, after a blank line.
void MigrateDmRights(XMPMeta& meta) {
  constexpr std::string_view kSeparator = "\n\n";
  XMP_Node* copyright = TopLevel(meta.Tree(), kNamespaceXMPDM, "xmpDM:copyright");
  if (!copyright) return;
  try {
    const XMP_Node* rights = TopLevel(meta.Tree(), kNamespaceDC, "dc:rights");
    if (!rights || rights->fChildren.empty()) {
      meta.SetLocalizedText(kNamespaceDC, "rights", {}, kXMP_DefaultLanguage,
                            std::string(kSeparator) + copyright->fValue);
    } else {
      if (!rights->ItemInLanguage(kXMP_DefaultLanguage)) {
        meta.SetLocalizedText(kNamespaceDC, "rights", {}, kXMP_DefaultLanguage, rights->fChildren.front()->fValue);
      }
      XMP_Node& item = *rights->ItemInLanguage(kXMP_DefaultLanguage);
      if (!item.IsSimple()) return;
      if (item.fValue != copyright->fValue) {
        item.fValue = item.fValue.substr(0, item.fValue.find(kSeparator)).append(kSeparator) + copyright->fValue;
      }
    }
    DeleteNode(*copyright);
  } catch (const XMP_Error&) {
    // Rights of an unexpected form leave both properties as they are.
  }
}

void RepairLangAltArray(XMP_Node& array) {
  if (!array.Has(OptArray) || array.Has(OptAltText)) return;
  array.fOptions |= OptLanguageAlternative;
  // Items that are structures or arrays can't be language alternatives, and an empty text without
  // a language says nothing, so both go.
  std::erase_if(array.fChildren,
                [](const auto& item) { return !item->IsSimple() || (!item->Language() && item->fValue.empty()); });
  // Marks items that had no language, since each item of a language alternative needs one.
  for (const auto& item : array.fChildren) EnsureLanguage(*item, "x-repair");
}

// Accepts the "uuid:" prefix or the bare form of 36 characters. A hyphen may stand only where the
// shape has one, and capital letters don't match.
bool LooksLikeInstanceID(std::string_view name) {
  constexpr std::string_view kShape = "00000000-0000-0000-0000-000000000000";
  return name.starts_with("uuid:") || std::ranges::equal(name, kShape, [](char c, char shape) {
           return IsDigit(c) || (c >= 'a' && c <= 'z') || (c == '-' && shape == '-');
         });
}

void TouchUpParsedTree(XMPMeta& meta) {
  XMP_Node& root = meta.Tree();
  RepairGPSTimeStamp(root);
  if (XMP_Node* comment = TopLevel(root, kNamespaceEXIF, "exif:UserComment"); comment && comment->IsSimple()) {
    // The result already is a language alternative with an x-default item, so the repair loop
    // below passes over it.
    WrapInArray(*comment, OptLanguageAlternative);
  }
  MigrateDmRights(meta);
  if (XMP_Node* subject = TopLevel(root, kNamespaceDC, "dc:subject")) {
    // Leaves a plain unordered array, whatever kind the writer chose.
    subject->fOptions &= ~(OptOrdered | OptAlternate | OptAltText);
  }
  for (const auto& [schema, name] : kLanguageAlternatives) {
    if (XMP_Node* array = TopLevel(root, schema, name)) RepairLangAltArray(*array);
  }
  // Early writers kept the instance ID in rdf:about.
  if (LooksLikeInstanceID(root.fName)) {
    // Creates the property if need be, so the lookup on the next line can't return null. The
    // root's name is then emptied, so the ID is kept in one place.
    meta.SetProperty(kNamespaceXMPMM, "InstanceID", "", OptReplace);
    TopLevel(root, kNamespaceXMPMM, "xmpMM:InstanceID")->fValue = std::exchange(root.fName, {});
  }
}

}  // namespace

// The order matters. Dublin Core values must be arrays before aliases are compared with their
// items, the repairs look for actual names and so follow the aliases, and empty schemas go last
// because resolving aliases leaves some behind.
void NormalizeParsedTree(XMPMeta& meta, bool strictAliases, GenericErrorCallback& errors) {
  XMP_Node& root = meta.Tree();
  NormalizeDublinCore(root);
  if (root.Has(OptTreeHasAliases)) ResolveTopLevelAliases(root, strictAliases, errors);
  TouchUpParsedTree(meta);
  DropEmptySchemas(root);
}
