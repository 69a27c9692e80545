#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The form of a node, and what a setter is asked to make.
using XMP_Options = uint32_t;

inline constexpr XMP_Options OptURIValue = 0x2;
inline constexpr XMP_Options OptHasQualifiers = 0x10;
inline constexpr XMP_Options OptQualifier = 0x20;
inline constexpr XMP_Options OptHasLanguage = 0x40;
inline constexpr XMP_Options OptHasType = 0x80;
inline constexpr XMP_Options OptStruct = 0x100;
inline constexpr XMP_Options OptArray = 0x200;
inline constexpr XMP_Options OptOrdered = 0x400;
inline constexpr XMP_Options OptAlternate = 0x800;
inline constexpr XMP_Options OptAltText = 0x1000;
inline constexpr XMP_Options OptSchema = 0x80000000;

// Only in the options of a setter.
inline constexpr XMP_Options OptItemBefore = 0x4000;
inline constexpr XMP_Options OptItemAfter = 0x8000;
inline constexpr XMP_Options OptReplace = 0x20000000;  ///< Discards the node's form, value, children and qualifiers.

// Only on nodes, and only while a packet is parsed.
inline constexpr XMP_Options OptAliasName = 0x10000;
inline constexpr XMP_Options OptTreeHasAliases = 0x20000;
inline constexpr XMP_Options OptHasValueElement = 0x10000000;

inline constexpr XMP_Options OptSequence = OptArray | OptOrdered;
inline constexpr XMP_Options OptAlternative = OptSequence | OptAlternate;
inline constexpr XMP_Options OptLanguageAlternative = OptAlternative | OptAltText;
inline constexpr XMP_Options OptArrayFormMask = OptLanguageAlternative;
inline constexpr XMP_Options OptCompositeMask = OptStruct | OptArrayFormMask;
inline constexpr XMP_Options OptQualifiedMask = OptHasQualifiers | OptHasLanguage | OptHasType;

inline constexpr std::string_view kXMP_ArrayItemName = "[]";
inline constexpr std::string_view kXMP_LanguageName = "xml:lang";
inline constexpr std::string_view kXMP_TypeName = "rdf:type";
inline constexpr std::string_view kXMP_DefaultLanguage = "x-default";

/// The value given to a setter: a text, or nothing for a struct or an array.
using XMP_Value = std::optional<std::string_view>;

/// One node of a property tree. The root's children are the schemas, named by their URI and with their prefix as
/// value; below them are properties, fields and qualifiers, named by qualified names, and array items, named "[]".
class XMP_Node {
 public:
  using Owner = std::unique_ptr<XMP_Node>;
  using List = std::vector<Owner>;

  XMP_Node() = default;
  XMP_Node(std::string name, std::string value, XMP_Options options)
      : fOptions(options), fName(std::move(name)), fValue(std::move(value)) {}
  XMP_Node(const XMP_Node&) = delete;
  XMP_Node& operator=(const XMP_Node&) = delete;

  static Owner Make(std::string_view name, std::string_view value = {}, XMP_Options options = 0);

  /// Whether any of the bits is set.
  bool Has(XMP_Options options) const { return (fOptions & options) != 0; }
  bool IsSimple() const { return !Has(OptCompositeMask); }
  bool IsEmpty() const { return fValue.empty() && fChildren.empty(); }
  std::optional<std::string_view> Language() const;

  XMP_Node* Child(std::string_view name) const;
  XMP_Node* Qualifier(std::string_view name) const;
  /// The first item in exactly this language.
  XMP_Node* ItemInLanguage(std::string_view language) const;

  XMP_Node& AppendChild(Owner child) { return InsertChild(fChildren.size(), std::move(child)); }
  XMP_Node& InsertChild(size_t index, Owner child);
  /// Keeps xml:lang first and rdf:type next, and this node's qualifier bits true.
  XMP_Node& AddQualifier(Owner qualifier);
  /// Takes this node out of its parent; dropping the result deletes it.
  Owner Detach();

  void DeleteChildren() { fChildren.clear(); }
  void DeleteQualifiers();
  /// Makes this an empty node of the given form; only its name and its place stay.
  void Clear(XMP_Options options);

  XMP_Options fOptions = 0;
  std::string fName;
  std::string fValue;
  XMP_Node* fParent = nullptr;
  List fChildren;
  List fQualifiers;
};

/// Whether a copy leaves out the nodes that have neither a value nor children.
enum class XMP_Empties { kKeep, kSkip };

/// Appends deep copies of the qualifiers and children of `source`.
void CloneNodeChildren(const XMP_Node& source, XMP_Node& destination, XMP_Empties empties = XMP_Empties::kKeep);
/// Appends a deep copy of `source` to the children of `parent`; null when it was left out.
XMP_Node* CloneNodeSubtree(const XMP_Node& source, XMP_Node& parent, XMP_Empties empties = XMP_Empties::kKeep);

/// Deletes `node` if it is a schema without properties.
void DropEmptySchema(XMP_Node& node);
void DropEmptySchemas(XMP_Node& root);
/// Deletes a property, field, item or qualifier, and the schema that this leaves empty.
void DeleteNode(XMP_Node& node);

/// Makes an alternative array a language alternative if all its items are texts with a language.
void MarkAltTextArray(XMP_Node& array);
/// Brings the x-default item to the front.
void OrderAltTextItems(XMP_Node& array);

/// Completes the array bits of a setter's options, and throws on bits that contradict each other or the value.
XMP_Options CheckPropertyOptions(XMP_Options options, XMP_Value value);
/// The one way in for a client's text: control codes become spaces, and what XML cannot carry throws.
void AssignNodeValue(XMP_Node& node, std::string_view value);
/// The URI of the namespace that the node's own name is in; empty for an array item.
std::string_view NodeNamespaceURI(const XMP_Node& node);
