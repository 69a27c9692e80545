/*
 * Maintains the nodes of the property tree: their links, option bits, values and order. A parent
 * owns its children and qualifiers in two lists, and each node points back to its parent.
 * InsertChild, AddQualifier and Detach change a list and the back pointer together, and the latter
 * two also keep the parent's qualifier bits true to its list. Cloning, deleting and the ordering
 * of alt-text build on these, while CheckPropertyOptions and AssignNodeValue vet options and text
 * before they reach a node.
 */
#include "metadata/xmp/model/node.h"

#include <algorithm>
#include <utility>

#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/unicode.h"

namespace {

XMP_Node* FindByName(const XMP_Node::List& nodes, std::string_view name) {
  for (const auto& node : nodes) {
    if (node->fName == name) return node.get();
  }
  return nullptr;
}

/// The bit that a qualifier of this name sets on its parent, beside OptHasQualifiers.
XMP_Options QualifierMark(std::string_view name) {
  return name == kXMP_LanguageName ? OptHasLanguage : name == kXMP_TypeName ? OptHasType : 0;
}

XMP_Node::Owner CloneNode(const XMP_Node& source, XMP_Empties empties) {
  // The qualifier bits are left out because AddQualifier sets them again for each qualifier that
  // is really copied; with kSkip some may not be.
  auto copy = XMP_Node::Make(source.fName, source.fValue, source.fOptions & ~OptQualifiedMask);
  CloneNodeChildren(source, *copy, empties);
  // An item of a language alternative cannot be written without its language, however empty that is.
  if (empties == XMP_Empties::kSkip && copy->IsEmpty() && copy->fName != kXMP_LanguageName) return nullptr;
  return copy;
}

}  // namespace

XMP_Node::Owner XMP_Node::Make(std::string_view name, std::string_view value, XMP_Options options) {
  return std::make_unique<XMP_Node>(std::string(name), std::string(value), options);
}

// Looks only at the first qualifier, where AddQualifier puts the language. An empty language is
// still a value, unlike a missing one.
std::optional<std::string_view> XMP_Node::Language() const {
  if (fQualifiers.empty() || fQualifiers.front()->fName != kXMP_LanguageName) return std::nullopt;
  return fQualifiers.front()->fValue;
}

XMP_Node* XMP_Node::Child(std::string_view name) const { return FindByName(fChildren, name); }

XMP_Node* XMP_Node::Qualifier(std::string_view name) const { return FindByName(fQualifiers, name); }

// The comparison is exact, so callers pass a normalized tag.
XMP_Node* XMP_Node::ItemInLanguage(std::string_view language) const {
  for (const auto& item : fChildren) {
    if (item->Language() == language) return item.get();
  }
  return nullptr;
}

XMP_Node& XMP_Node::InsertChild(size_t index, Owner child) {
  child->fParent = this;
  return **fChildren.insert(fChildren.begin() + index, std::move(child));
}

XMP_Node& XMP_Node::AddQualifier(Owner qualifier) {
  const XMP_Options mark = QualifierMark(qualifier->fName);
  // The language goes to the front and the type right behind it, at 1 if there is a language and
  // at 0 if not. Others go to the end.
  const size_t index = mark == OptHasLanguage ? 0 : mark == OptHasType ? Language().has_value() : fQualifiers.size();
  qualifier->fParent = this;
  qualifier->fOptions |= OptQualifier;
  XMP_Node& added = **fQualifiers.insert(fQualifiers.begin() + index, std::move(qualifier));
  fOptions |= OptHasQualifiers | mark;
  return added;
}

// The node must have a parent, so this cannot be called on the root. A caller that ignores the
// result destroys the node.
XMP_Node::Owner XMP_Node::Detach() {
  XMP_Node& parent = *std::exchange(fParent, nullptr);
  List& siblings = Has(OptQualifier) ? parent.fQualifiers : parent.fChildren;
  const auto slot = std::ranges::find(siblings, this, &Owner::get);
  // The owner is moved out before its slot is erased; otherwise the erasure would destroy this
  // node while its own method is running.
  Owner self = std::move(*slot);
  siblings.erase(slot);
  // OptHasQualifiers goes only with the last qualifier, while the language or type bit goes with
  // its own.
  if (Has(OptQualifier)) parent.fOptions &= ~(QualifierMark(fName) | (siblings.empty() ? OptHasQualifiers : 0));
  return self;
}

void XMP_Node::DeleteQualifiers() {
  fQualifiers.clear();
  fOptions &= ~OptQualifiedMask;
}

void XMP_Node::Clear(XMP_Options options) {
  // OptQualifier is kept because the node remains in its parent's list of qualifiers, and Detach
  // chooses the list by that bit.
  fOptions = options | (fOptions & OptQualifier);
  fValue.clear();
  DeleteChildren();
  // Comes after the options are set, so qualifier bits passed in `options` are removed as well, as
  // when XMPMeta::Clone hands over those of its root.
  DeleteQualifiers();
}

void CloneNodeChildren(const XMP_Node& source, XMP_Node& destination, XMP_Empties empties) {
  for (const auto& qualifier : source.fQualifiers) {
    if (auto copy = CloneNode(*qualifier, empties)) destination.AddQualifier(std::move(copy));
  }
  destination.fChildren.reserve(source.fChildren.size());
  for (const auto& child : source.fChildren) CloneNodeSubtree(*child, destination, empties);
}

XMP_Node* CloneNodeSubtree(const XMP_Node& source, XMP_Node& parent, XMP_Empties empties) {
  auto copy = CloneNode(source, empties);
  return copy ? &parent.AppendChild(std::move(copy)) : nullptr;
}

void DropEmptySchema(XMP_Node& node) {
  if (node.Has(OptSchema) && node.fChildren.empty()) node.Detach();
}

void DropEmptySchemas(XMP_Node& root) {
  std::erase_if(root.fChildren, [](const auto& schema) { return schema->fChildren.empty(); });
}

void DeleteNode(XMP_Node& node) {
  // Fetched first, because the node is gone once the result of Detach is dropped.
  XMP_Node& parent = *node.fParent;
  node.Detach();
  DropEmptySchema(parent);
}

void MarkAltTextArray(XMP_Node& array) {
  const auto isTextInLanguage = [](const auto& item) { return item->IsSimple() && item->Has(OptHasLanguage); };
  // The empty case needs its own test, since all_of is true for an empty list.
  if (array.fChildren.empty() || !std::ranges::all_of(array.fChildren, isTextInLanguage)) return;
  array.fOptions |= OptAltText;
  OrderAltTextItems(array);
}

void OrderAltTextItems(XMP_Node& array) {
  XMP_Node::List& items = array.fChildren;
  for (auto& item : items) {
    const auto language = item->Language();
    if (!language) ThrowXMP(XMP_ErrorId::kBadXMP, "AltText array items must have an xml:lang qualifier");
    if (*language != kXMP_DefaultLanguage) continue;
    // An array of "en-US" with no text and a default "Hi" becomes the default "Hi" followed by
    // "en-US" with "Hi".
    std::swap(item, items.front());
    // The only language beside the default stands for the same text, but a translation that it holds is kept.
    if (items.size() == 2 && items[1]->IsSimple() && items[1]->fValue.empty()) items[1]->fValue = items[0]->fValue;
    return;
  }
}

XMP_Options CheckPropertyOptions(XMP_Options options, XMP_Value value) {
  // Each form implies the next wider one, so these lines must run from the narrowest to the
  // widest.
  if (options & OptAltText) options |= OptAlternate;
  if (options & OptAlternate) options |= OptOrdered;
  if (options & OptOrdered) options |= OptArray;

  const auto refuse = [](const char* message) { ThrowXMP(XMP_ErrorId::kBadOptions, message); };
  const bool composite = options & OptCompositeMask;
  if (options & ~(OptURIValue | OptCompositeMask | OptReplace)) refuse("Unrecognized option flags");
  if ((options & OptStruct) && (options & OptArray)) refuse("IsStruct and IsArray options are mutually exclusive");
  if (composite && (options & OptURIValue)) refuse("Structs and arrays can't have \"value\" options");
  if (composite && value) refuse("Structs and arrays can't have string values");
  return options;
}

// The node changes only after the whole text has passed. As the work is done on a copy, `value`
// may even refer to the node's own text.
void AssignNodeValue(XMP_Node& node, std::string_view value) {
  std::string text(value);
  for (std::string_view rest = value; !rest.empty();) {
    const auto byte = static_cast<uint8_t>(rest.front());
    if (byte >= 0x80) {
      const char32_t codePoint = TakeCodePoint(rest);
      if (codePoint == 0xFFFE || codePoint == 0xFFFF) {
        ThrowXMP(XMP_ErrorId::kBadUnicode, "U+FFFE and U+FFFF are not allowed in XML");
      }
      continue;
    }
    // Both texts have the same length, so the bytes already consumed give the index: in "a\tb" the
    // tab is met with 2 of 3 bytes left, hence index 1.
    if (IsControlCode(byte)) text[value.size() - rest.size()] = ' ';
    rest.remove_prefix(1);
  }
  const bool isLanguage = node.Has(OptQualifier) && node.fName == kXMP_LanguageName;
  node.fValue = isLanguage ? NormalizeLanguageTag(text) : std::move(text);
}

// A schema node has the URI itself as its name. For other nodes the prefix is looked up, and an
// unregistered one gives an empty text.
std::string_view NodeNamespaceURI(const XMP_Node& node) {
  if (node.Has(OptSchema)) return node.fName;
  return RegisteredNamespaces().URIForPrefix(PrefixOf(node.fName)).value_or(std::string_view());
}
