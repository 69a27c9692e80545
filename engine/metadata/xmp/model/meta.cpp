/*
 * Looks up, assigns, inserts and deletes properties in the tree of one packet, and sorts, erases
 * or copies the tree as a whole. Calls for struct fields and qualifiers, and those that read or
 * delete array items, compose a longer path and go through GetProperty, SetProperty or
 * DeleteProperty. Writes pass their options through CheckPropertyOptions, and AssignNode then
 * decides whether the requested form fits what the node already is. Writing array items takes its
 * own way through PlaceArrayItem, which works with positions instead of paths.
 */
#include "metadata/xmp/model/meta.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/path.h"
#include "metadata/xmp/model/unicode.h"
#include "metadata/xmp/packet/packet_reader.h"

namespace {

[[noreturn]] void ThrowBadPath(const char* message) { ThrowXMP(XMP_ErrorId::kBadPath, message); }

void RequireArray(const XMP_Node& node) {
  if (!node.Has(OptArray)) ThrowBadPath("The named property is not an array");
}

/// Checks before it changes anything, so that a refusal cannot leave a node of two forms.
void AssignNode(XMP_Node& node, XMP_Value value, XMP_Options options) {
  // Replacing empties the node first, so the checks below compare the request with a blank node.
  // Without OptReplace the qualifiers survive the assignment.
  if (options & OptReplace) node.Clear(0);
  options &= ~OptReplace;
  const XMP_Options form = (node.fOptions | options) & OptCompositeMask;
  if (value ? form != 0 : !node.fValue.empty()) ThrowBadPath("Composite nodes can't have values");
  // The request must include every form bit that the node already has. A plain array may thus be
  // made ordered, but asking for a plain array where an ordered one stands is refused, as is a
  // struct in place of an array.
  if (form != (options & OptCompositeMask)) ThrowBadPath("Requested and existing composite form mismatch");

  if (value) AssignNodeValue(node, *value);
  node.DeleteChildren();
  node.fOptions |= options;
}

void PlaceArrayItem(XMP_Node& array, int32_t index, XMP_Value value, XMP_Options options) {
  // The location bits are taken out first, because CheckPropertyOptions refuses them as
  // unrecognized.
  const XMP_Options location = options & (OptItemBefore | OptItemAfter);
  options = CheckPropertyOptions(options & ~location, value);
  const int64_t count = std::ssize(array.fChildren);
  const int64_t number = index == kXMP_LastItem ? count : index;
  if (number == count + 1 && (location & OptItemAfter)) {
    ThrowXMP(XMP_ErrorId::kBadIndex, "Can't insert before or after implicit new item");
  }
  // Turns the 1-based index into a 0-based position. With three items, index 2 gives position 1
  // for replacing or inserting before, and 2 for inserting after; index 4 without a location gives
  // 3, which equals the count and so appends.
  const int64_t position = location == OptItemAfter ? number : number - 1;
  if (position < 0 || position > count) ThrowXMP(XMP_ErrorId::kBadIndex, "Array index out of bounds");

  if (location == 0 && position < count) return AssignNode(*array.fChildren[position], value, options);
  auto item = XMP_Node::Make(kXMP_ArrayItemName);
  // The item is filled before it joins the array, so a refused value leaves the array as it was.
  AssignNode(*item, value, options);
  array.InsertChild(position, std::move(item));
}

// False sorts before true, so the language comes first, then the type, then the other names
// alphabetically. XMP_Node::Language() looks only at the first qualifier and depends on this
// order.
auto NameOrder(const XMP_Node::Owner& node) {
  return std::tuple<bool, bool, std::string_view>(node->fName != kXMP_LanguageName, node->fName != kXMP_TypeName,
                                                  node->fName);
}

// Simple items, whose form bits are 0, come before composite ones. Composite items of one form
// have no values to compare, and the stable sort leaves them in their present order.
auto ValueOrder(const XMP_Node::Owner& node) {
  return std::tuple<XMP_Options, std::string_view>(node->fOptions & OptCompositeMask, node->fValue);
}

// The default language comes first. An item without a language compares lower than any tag and so
// leads the others.
auto LanguageOrder(const XMP_Node::Owner& node) {
  return std::tuple(node->Language() != kXMP_DefaultLanguage, node->Language());
}

// Alt-text is tested before OptOrdered because CheckPropertyOptions gives alt-text arrays that bit
// as well. The items of other ordered arrays stay in place, yet the recursion still sorts what is
// inside them.
void SortDescendants(XMP_Node& node) {
  std::ranges::stable_sort(node.fQualifiers, {}, NameOrder);
  if (node.Has(OptSchema | OptStruct)) {
    std::ranges::stable_sort(node.fChildren, {}, NameOrder);
  } else if (node.Has(OptAltText)) {
    std::ranges::stable_sort(node.fChildren, {}, LanguageOrder);
  } else if (!node.Has(OptOrdered)) {
    // An unordered array, or the root, whose schemas have their prefixes as values.
    std::ranges::stable_sort(node.fChildren, {}, ValueOrder);
  }
  for (const auto& qualifier : node.fQualifiers) SortDescendants(*qualifier);
  for (const auto& child : node.fChildren) SortDescendants(*child);
}

}  // namespace

XMPMeta::XMPMeta() = default;
XMPMeta::~XMPMeta() = default;

void XMPMeta::Initialize() { StandardAliases(); }

XMP_Node* XMPMeta::FindNode(std::string_view schema, std::string_view path) const {
  return ResolveXPath(fTree, ParseXPath(schema, path));
}

std::optional<XMP_Property> XMPMeta::GetProperty(std::string_view schema, std::string_view path) const {
  const XMP_Node* node = FindNode(schema, path);
  if (!node) return std::nullopt;
  return XMP_Property{node->fValue, node->fOptions};
}

std::optional<XMP_Property> XMPMeta::GetArrayItem(std::string_view schema, std::string_view array,
                                                  int32_t index) const {
  if (index <= 0 && index != kXMP_LastItem) ThrowBadPath("Array index must be larger than zero");
  return GetProperty(schema, ComposeArrayItemPath(schema, array, index));
}

std::optional<XMP_Property> XMPMeta::GetStructField(std::string_view schema, std::string_view structPath,
                                                    std::string_view fieldSchema, std::string_view fieldName) const {
  return GetProperty(schema, ComposeStructFieldPath(schema, structPath, fieldSchema, fieldName));
}

std::optional<XMP_Property> XMPMeta::GetQualifier(std::string_view schema, std::string_view path,
                                                  std::string_view qualifierSchema,
                                                  std::string_view qualifierName) const {
  return GetProperty(schema, ComposeQualifierPath(schema, path, qualifierSchema, qualifierName));
}

bool XMPMeta::DoesPropertyExist(std::string_view schema, std::string_view path) const {
  return FindNode(schema, path) != nullptr;
}

// An absent array counts as 0, but a property of another form throws.
int32_t XMPMeta::CountArrayItems(std::string_view schema, std::string_view array) const {
  const XMP_Node* node = FindNode(schema, array);
  if (!node) return 0;
  RequireArray(*node);
  return static_cast<int32_t>(node->fChildren.size());
}

void XMPMeta::SetProperty(std::string_view schema, std::string_view path, XMP_Value value, XMP_Options options) {
  // Checked before CreateXPath can add nodes, so bad options leave the tree unchanged.
  options = CheckPropertyOptions(options, value);
  XMP_Node* node = CreateXPath(fTree, ParseXPath(schema, path), options & ~OptReplace);
  if (!node) ThrowBadPath("Specified property does not exist");
  AssignNode(*node, value, options);
}

void XMPMeta::SetArrayItem(std::string_view schema, std::string_view array, int32_t index, XMP_Value value,
                           XMP_Options options) {
  XMP_Node* node = FindNode(schema, array);
  // Unlike AppendArrayItem, this does not make a missing array, having no form to give it.
  if (!node) ThrowBadPath("Specified array does not exist");
  RequireArray(*node);
  PlaceArrayItem(*node, index, value, options);
}

void XMPMeta::AppendArrayItem(std::string_view schema, std::string_view array, XMP_Options arrayForm, XMP_Value value,
                              XMP_Options options) {
  // Fills in the implied bits: OptAltText alone comes back with the alternate, ordered and array
  // bits set too.
  arrayForm = CheckPropertyOptions(arrayForm, std::nullopt);
  if (arrayForm & ~OptArrayFormMask) {
    ThrowXMP(XMP_ErrorId::kBadOptions, "Only array form flags allowed for arrayOptions");
  }
  const XPath path = ParseXPath(schema, array);
  XMP_Node* node = ResolveXPath(fTree, path);
  if (!node) {
    if (arrayForm == 0) ThrowXMP(XMP_ErrorId::kBadOptions, "Explicit arrayOptions required to create new array");
    node = CreateXPath(fTree, path, arrayForm);
    if (!node) ThrowBadPath("Failure creating array node");
  }
  RequireArray(*node);
  // The last item stands for the count, so inserting after it gives a position equal to the count,
  // even 0 in an empty array.
  PlaceArrayItem(*node, kXMP_LastItem, value, options | OptItemAfter);
}

void XMPMeta::SetStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                             std::string_view fieldName, XMP_Value value, XMP_Options options) {
  SetProperty(schema, ComposeStructFieldPath(schema, structPath, fieldSchema, fieldName), value, options);
}

void XMPMeta::SetQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                           std::string_view qualifierName, XMP_Value value, XMP_Options options) {
  // SetProperty can create what its path lacks, so the owner of the qualifier has to be looked up
  // beforehand.
  if (!FindNode(schema, path)) ThrowBadPath("Specified property does not exist");
  SetProperty(schema, ComposeQualifierPath(schema, path, qualifierSchema, qualifierName), value, options);
}

void XMPMeta::DeleteProperty(std::string_view schema, std::string_view path) {
  // DeleteNode also removes the schema when this was its last property.
  if (XMP_Node* node = FindNode(schema, path)) DeleteNode(*node);
}

void XMPMeta::DeleteArrayItem(std::string_view schema, std::string_view array, int32_t index) {
  DeleteProperty(schema, ComposeArrayItemPath(schema, array, index));
}

void XMPMeta::DeleteStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                                std::string_view fieldName) {
  DeleteProperty(schema, ComposeStructFieldPath(schema, structPath, fieldSchema, fieldName));
}

void XMPMeta::DeleteQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                              std::string_view qualifierName) {
  DeleteProperty(schema, ComposeQualifierPath(schema, path, qualifierSchema, qualifierName));
}

void XMPMeta::SetObjectName(std::string_view name) {
  // The name is walked to its end before it is stored, so an exception from TakeCodePoint leaves
  // the old name in place.
  for (std::string_view rest = name; !rest.empty();) TakeCodePoint(rest);
  fTree.fName = name;
}

void XMPMeta::Sort() { SortDescendants(fTree); }

void XMPMeta::Erase() {
  // Drops a parse that still waits for more buffers. The error callback is kept.
  fPendingReader.reset();
  fTree.Clear(0);
  // Clear leaves the name alone, so it is emptied separately.
  fTree.fName.clear();
}

void XMPMeta::Clone(XMPMeta& destination) const {
  // Without this, clearing the destination would wipe the source. The clearing itself is needed
  // because CloneNodeChildren adds to what is there.
  if (&destination == this) return;
  destination.fTree.Clear(fTree.fOptions);
  destination.fTree.fName = fTree.fName;
  destination.fErrorCallback = fErrorCallback;
  CloneNodeChildren(fTree, destination.fTree);
}

void XMPMeta::SetErrorCallback(GenericErrorCallback::Client client, uint32_t limit) {
  fErrorCallback.SetClient(std::move(client), limit);
}
