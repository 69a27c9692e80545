/*
 * Walks a parsed path through the property tree, either to find a node or to make the missing
 * ones. Both walks share FollowXPathStep, which returns null for a node that is absent and throws
 * when the parent has the wrong form for the step. If the root name is an alias, its target
 * schema, property and item step take the place of the first step. Creation goes through
 * CreatingWalk, which remembers the topmost node it made and removes it again unless the walk is
 * committed.
 */
#include <algorithm>
#include <utility>

#include "foundation/text/numbers.h"
#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/path.h"

namespace {

using Kind = XPathStep::Kind;

[[noreturn]] void ThrowBadPath(const char* message) { ThrowXMP(XMP_ErrorId::kBadPath, message); }

// Turns the 1-based number of an index step into a 0-based position: "[3]" gives 2. Zero throws
// instead of wrapping around.
size_t ItemIndex(std::string_view stepText) {
  const auto number = LeadingNumber<int32_t>(stepText.substr(1));
  if (!number) ThrowBadPath("Array index overflow");
  if (*number < 1) ThrowBadPath("Array index must be larger than zero");
  return *number - 1;
}

bool HoldsValue(const XMP_Node::List& nodes, const XPathSelector& selector) {
  return std::ranges::any_of(
      nodes, [&](const auto& node) { return node->fName == selector.fName && node->fValue == selector.fValue; });
}

XMP_Node* LookupFieldSelector(const XMP_Node& array, const XPathSelector& selector) {
  for (const auto& item : array.fChildren) {
    // Checked item by item, so a non-struct throws only if it comes before the first match.
    if (!item->Has(OptStruct)) ThrowBadPath("Field selector must be used on array of struct");
    if (HoldsValue(item->fChildren, selector)) return item.get();
  }
  return nullptr;
}

XMP_Node* LookupQualifierSelector(const XMP_Node& array, const XPathSelector& selector) {
  // ItemInLanguage compares exactly, so the selector's tag is normalized first.
  if (selector.fName == kXMP_LanguageName) return array.ItemInLanguage(NormalizeLanguageTag(selector.fValue));
  for (const auto& item : array.fChildren) {
    if (HoldsValue(item->fQualifiers, selector)) return item.get();
  }
  return nullptr;
}

XMP_Node* FollowXPathStep(const XMP_Node& parent, const XPathStep& step) {
  // Any form of node may have qualifiers, so no check is needed. They are stored without the
  // question mark of the step.
  if (step.fKind == Kind::kQualifier) return parent.Qualifier(std::string_view(step.fText).substr(1));
  if (step.fKind == Kind::kField) {
    if (!parent.Has(OptSchema | OptStruct)) ThrowBadPath("Named children only allowed for schemas and structs");
    return parent.Child(step.fText);
  }
  if (!parent.Has(OptArray)) ThrowBadPath("Indexing applied to non-array");
  if (step.fKind == Kind::kFieldSelector) return LookupFieldSelector(parent, SplitSelector(step.fText));
  if (step.fKind == Kind::kQualifierSelector) return LookupQualifierSelector(parent, SplitSelector(step.fText));
  // For the last item of an empty array, 0 - 1 wraps to the largest size_t, which the bounds check
  // below turns into null.
  const size_t index = step.fKind == Kind::kLast ? parent.fChildren.size() - 1 : ItemIndex(step.fText);
  return index < parent.fChildren.size() ? parent.fChildren[index].get() : nullptr;
}

/// Follows steps and makes the nodes that are missing. Unless it is committed, it deletes them again.
class CreatingWalk {
 public:
  // Starts at the schema node. A schema made here counts as the first new node, so a failed walk
  // removes it as well.
  CreatingWalk(XMP_Node& root, std::string_view schema) : fNode(root.Child(schema)) {
    if (!fNode) fNode = fFirstNew = &EnsureSchemaNode(root, schema);
  }
  CreatingWalk(const CreatingWalk&) = delete;
  ~CreatingWalk() {
    // Later new nodes all lie below the first one, so dropping it deletes them too. This also runs
    // when a step throws.
    if (fFirstNew) fFirstNew->Detach();
  }

  /// `form` is given to a node that this step makes.
  void Follow(const XPathStep& step, XMP_Options form = 0) {
    // Once a step has found and made nothing, the remaining steps are ignored and the walk ends
    // with null.
    if (!fNode) return;
    // A new node starts without a composite form and becomes a struct when a field is asked of it.
    // Once something is new, the current node is new too, so an existing simple node is never
    // converted; FollowXPathStep throws for it.
    if (fFirstNew && step.fKind == Kind::kField && !fNode->Has(OptSchema | OptCompositeMask)) {
      fNode->fOptions |= OptStruct;
    }
    XMP_Node* existing = FollowXPathStep(*fNode, step);
    fNode = existing ? existing : Made(MakeNode(step, form));
  }

  /// A selector makes nothing, but for the one by which an alias names the default text.
  void FollowDefaultText(const XPathStep& step) {
    // Kept because Follow sets the current node to null when the item is missing. The array must
    // have been reached before this call.
    XMP_Node& array = *fNode;
    Follow(step);
    if (fNode) return;
    // The default text goes in front of the other languages.
    fNode = Made(&array.InsertChild(0, XMP_Node::Make(kXMP_ArrayItemName)));
    fNode->AddQualifier(XMP_Node::Make(kXMP_LanguageName, kXMP_DefaultLanguage));
  }

  // Adds the options only if something was made, in which case the last node is new. When the walk
  // ended in null, the new nodes stay marked for removal by the destructor.
  XMP_Node* Commit(XMP_Options leafOptions) {
    if (fNode && std::exchange(fFirstNew, nullptr)) fNode->fOptions |= leafOptions;
    return fNode;
  }

 private:
  XMP_Node* MakeNode(const XPathStep& step, XMP_Options form) {
    if (step.fKind == Kind::kField) return &fNode->AppendChild(XMP_Node::Make(step.fText, {}, form));
    if (step.fKind == Kind::kQualifier) return &fNode->AddQualifier(XMP_Node::Make(step.fText.substr(1)));
    // An array grows by one item at a time: with two items, "[3]" appends and "[4]" gives null.
    // Selectors and the last-item step make nothing.
    const bool isNextItem = step.fKind == Kind::kIndex && ItemIndex(step.fText) == fNode->fChildren.size();
    return isNextItem ? &fNode->AppendChild(XMP_Node::Make(kXMP_ArrayItemName)) : nullptr;
  }

  XMP_Node* Made(XMP_Node* node) {
    // Keeps the first node only; a null leaves the record unset.
    if (!fFirstNew) fFirstNew = node;
    return node;
  }

  XMP_Node* fNode;
  XMP_Node* fFirstNew = nullptr;
};

}  // namespace

XMP_Node* ResolveXPath(const XMP_Node& root, const XPath& path) {
  const XMP_Alias* alias = path.fAlias;
  XMP_Node* node = root.Child(alias ? alias->fSchema : path.fSchema);
  if (node) node = node->Child(alias ? alias->fName : path.RootName());
  // An alias to an array stands for one of its items, so one more step leads from the array to
  // that item.
  if (node && alias && alias->fArrayForm) node = FollowXPathStep(*node, alias->ItemStep());
  // Step 0 was handled above, by the alias or by the root name.
  for (size_t i = 1; node && i < path.fSteps.size(); ++i) node = FollowXPathStep(*node, path.fSteps[i]);
  return node;
}

XMP_Node* CreateXPath(XMP_Node& root, const XPath& path, XMP_Options leafOptions) {
  const XMP_Alias* alias = path.fAlias;
  CreatingWalk walk(root, alias ? alias->fSchema : path.fSchema);
  if (alias) {
    walk.Follow({Kind::kField, alias->fName}, alias->fArrayForm);
    if (alias->fArrayForm & OptAltText) {
      walk.FollowDefaultText(alias->ItemStep());
    } else if (alias->fArrayForm) {
      walk.Follow(alias->ItemStep());
    }
  }
  // An alias has already replaced step 0; without one, the walk starts with it.
  for (size_t i = alias ? 1 : 0; i < path.fSteps.size(); ++i) walk.Follow(path.fSteps[i]);
  return walk.Commit(leafOptions);
}

XMP_Node& EnsureSchemaNode(XMP_Node& root, std::string_view uri) {
  if (XMP_Node* schema = root.Child(uri)) return *schema;
  // Looked up before anything is appended, so an unknown URI throws and leaves the tree unchanged.
  const auto prefix = RegisteredNamespaces().PrefixForURI(uri);
  if (!prefix) ThrowXMP(XMP_ErrorId::kBadSchema, "Unregistered schema namespace URI");
  return root.AppendChild(XMP_Node::Make(uri, *prefix, OptSchema));
}
