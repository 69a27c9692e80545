/*
 * Reads, writes and deletes texts in arrays whose items are simple and carry a language. Each
 * operation resolves the array node and lets ChooseLocalizedText pick an item and say by which
 * rule it was picked. Reading takes whatever item was picked, writing changes it only for a close
 * match and otherwise adds one, and deleting acts on the specific language alone. Writing and
 * deleting also keep the default text in step with the translations that repeat it.
 */
#include <algorithm>
#include <utility>

#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/path.h"

namespace {

// Which step of the search in ChooseLocalizedText succeeded; SetLocalizedText decides by it
// between changing an item and adding one.
enum class Match { kNoValues, kSpecific, kSingleGeneric, kSeveralGeneric, kDefault, kFirstItem };

struct Choice {
  Match fMatch = Match::kNoValues;
  XMP_Node* fItem = nullptr;
};

[[noreturn]] void ThrowBadPath(const char* message) { ThrowXMP(XMP_ErrorId::kBadPath, message); }

// An empty alternate array passes too, since it holds no item that could contradict alt-text.
void RequireAltText(const XMP_Node& array) {
  if (!array.Has(OptAltText) && !(array.Has(OptAlternate) && array.fChildren.empty())) {
    ThrowBadPath("Localized text array is not alt-text");
  }
}

Choice ChooseLocalizedText(const XMP_Node& array, std::string_view genericTag, std::string_view specificTag) {
  RequireAltText(array);
  const XMP_Node::List& items = array.fChildren;
  if (items.empty()) return {};
  for (const auto& item : items) {
    if (!item->IsSimple()) ThrowBadPath("Alt-text array item is not simple");
    if (!item->Language()) ThrowBadPath("Alt-text array item has no language qualifier");
  }

  // ItemInLanguage compares exactly and AssignNodeValue normalizes the tags it stores, so "EN-us"
  // must become "en-US" here to be found.
  if (XMP_Node* item = array.ItemInLanguage(NormalizeLanguageTag(specificTag))) return {Match::kSpecific, item};

  const std::string generic = NormalizeLanguageTag(genericTag);
  // The hyphen test keeps to whole subtags: "en" accepts "en" and "en-US" but not "eng".
  const auto isGeneric = [&](const auto& item) {
    const std::string_view language = *item->Language();
    return language.starts_with(generic) && (language.size() == generic.size() || language[generic.size()] == '-');
  };
  if (const auto first = std::ranges::find_if(items, isGeneric); !generic.empty() && first != items.end()) {
    return {std::any_of(first + 1, items.end(), isGeneric) ? Match::kSeveralGeneric : Match::kSingleGeneric,
            first->get()};
  }

  if (XMP_Node* item = array.ItemInLanguage(kXMP_DefaultLanguage)) return {Match::kDefault, item};
  return {Match::kFirstItem, items.front().get()};
}

void AddLanguageItem(XMP_Node& array, std::string_view language, std::string_view value) {
  auto item = XMP_Node::Make(kXMP_ArrayItemName);
  AssignNodeValue(*item, value);
  // The qualifier is added before its value is set, because AssignNodeValue normalizes a language
  // only on a node that AddQualifier has marked as a qualifier.
  AssignNodeValue(item->AddQualifier(XMP_Node::Make(kXMP_LanguageName)), language);
  const size_t index = item->Language() == kXMP_DefaultLanguage ? 0 : array.fChildren.size();
  array.InsertChild(index, std::move(item));
}

/// Returns the item, if there is one.
XMP_Node* BringDefaultToFront(XMP_Node& array) {
  for (auto& item : array.fChildren) {
    if (!item->Language()) ThrowBadPath("Language qualifier must be first");
    if (item->Language() != kXMP_DefaultLanguage) continue;
    std::swap(item, array.fChildren.front());
    return array.fChildren.front().get();
  }
  return nullptr;
}

/// The default text and the translations that repeat it change together.
void ChangeItem(XMP_Node& item, XMP_Node* defaultItem, std::string_view value) {
  const std::string old = item.fValue;
  AssignNodeValue(item, value);
  for (const auto& other : item.fParent->fChildren) {
    // A change to the default reaches each item that had the old text, while a change to a
    // translation reaches only the default. The new text is taken from the item, where
    // AssignNodeValue has already replaced control codes.
    if ((&item == defaultItem || other.get() == defaultItem) && other->fValue == old) other->fValue = item.fValue;
  }
}

}  // namespace

std::optional<XMP_LocalizedText> XMPMeta::GetLocalizedText(std::string_view schema, std::string_view array,
                                                           std::string_view generic, std::string_view specific) const {
  const XMP_Node* node = FindNode(schema, array);
  const XMP_Node* item = node ? ChooseLocalizedText(*node, generic, specific).fItem : nullptr;
  if (!item) return std::nullopt;
  return XMP_LocalizedText{*item->Language(), item->fValue, item->fOptions};
}

void XMPMeta::SetLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                               std::string_view specific, std::string_view value) {
  XMP_Node* node = CreateXPath(fTree, ParseXPath(schema, array), OptAlternative);
  if (!node) ThrowBadPath("Failed to find or create array node");
  RequireAltText(*node);
  node->fOptions |= OptAltText;
  XMP_Node* defaultItem = BringDefaultToFront(*node);

  const auto [match, item] = ChooseLocalizedText(*node, generic, specific);
  if (match == Match::kSpecific || match == Match::kSingleGeneric) {
    ChangeItem(*item, defaultItem, value);
  } else {
    // A lone default has no translation beside it yet, so it takes the new text along with the
    // language added next.
    if (match == Match::kDefault && node->fChildren.size() == 1) AssignNodeValue(*item, value);
    AddLanguageItem(*node, specific, value);
  }
  // On an empty array, setting "Hi" for "en-US" first adds that item, and this then puts a default
  // "Hi" in front of it.
  if (node->fChildren.size() == 1 && !node->ItemInLanguage(kXMP_DefaultLanguage)) {
    AddLanguageItem(*node, kXMP_DefaultLanguage, value);
  }
}

void XMPMeta::DeleteLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                                  std::string_view specific) {
  XMP_Node* node = FindNode(schema, array);
  if (!node) return;
  const auto [match, item] = ChooseLocalizedText(*node, generic, specific);
  // The specific tag is tried first, so the generic one cannot affect what is deleted.
  if (match != Match::kSpecific) return;

  // The default text goes with the first translation that repeats it, and a translation with the default text that
  // it repeats, where that stands first.
  XMP_Node::List& items = node->fChildren;
  const bool isDefault = item->Language() == kXMP_DefaultLanguage;
  if (isDefault) BringDefaultToFront(*node);
  // Noted before Detach, after which another item may stand in front.
  const bool isFirst = items.front().get() == item;
  const XMP_Node::Owner deleted = item->Detach();
  if (isDefault) {
    const auto twin = std::ranges::find_if(items, [&](const auto& other) { return other->fValue == deleted->fValue; });
    if (twin != items.end()) items.erase(twin);
  } else if (!isFirst && items.front()->fValue == deleted->fValue &&
             items.front()->Language() == kXMP_DefaultLanguage) {
    items.erase(items.begin());
  }
}
