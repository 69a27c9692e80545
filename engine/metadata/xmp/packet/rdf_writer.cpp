/*
 * Writes an XMP_Node tree as RDF text, appended piece by piece to fText, in one of three forms:
 * elements only, nested rdf:Description elements, or compact with simple properties as attributes.
 * Write opens one rdf:Description, declares on it the namespaces found in the tree, adds the
 * compact attributes and sends the rest through ChildElements to Element. Element leaves its start
 * tag open for Content or Resource to finish, and these return to ChildElements for items and
 * fields. Attributes must therefore be appended before the finishing function runs. Combinations
 * that RDF cannot express throw, and the partial text is dropped.
 */
#include "metadata/xmp/packet/rdf_writer.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/text/numbers.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/namespaces.h"

namespace {

constexpr std::string_view kDescription = "rdf:Description";
constexpr std::string_view kResource = "rdf:resource";
// Begins with a space, as it is appended directly to an open start tag.
constexpr std::string_view kResourceParseType = " rdf:parseType=\"Resource\"";

enum class Context { kContent, kAttribute };

void AppendEscaped(std::string& output, std::string_view text, Context context) {
  const auto needsEscape = [context](char c) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters. Tabs and line breaks are escaped because an XML reader turns them
    // into spaces inside attributes.
    return static_cast<uint8_t>(c) < 0x20 || c == '&' || c == '<' || c == '>' ||
           (c == '"' && context == Context::kAttribute);
  };
  for (auto run = text.begin();;) {
    const auto end = std::find_if(run, text.end(), needsEscape);
    output.append(run, end);
    if (end == text.end()) return;
    switch (*end) {
      case '&': output += "&amp;"; break;
      case '<': output += "&lt;"; break;
      case '>': output += "&gt;"; break;
      case '"': output += "&quot;"; break;
      default: output += "&#x" + FormatHex(*end) + ';';
    }
    run = end + 1;
  }
}

bool IsItem(const XMP_Node& node) { return node.fName == kXMP_ArrayItemName; }

/// Qualifiers that RDF writes as attributes of the element; all others need an rdf:value beside them.
bool IsAttributeQualifier(const XMP_Node::Owner& qualifier) {
  constexpr std::string_view kNames[] = {kXMP_LanguageName, kResource, "rdf:ID", "rdf:bagID", "rdf:nodeID"};
  return std::ranges::find(kNames, qualifier->fName) != std::end(kNames);
}

// An attribute holds one name and one text, which leaves no place for qualifiers, children or the
// mark of a URI. In the compact form FieldAttributes and ChildElements divide the fields by this
// same test; if the two differed, fields would be lost or written twice.
bool FitsAttribute(const XMP_Node::Owner& node) {
  return !IsItem(*node) && node->fQualifiers.empty() && !node->Has(OptURIValue | OptCompositeMask);
}

// Serves only to reserve memory, so it may be off. The name counts twice, for both tags, and
// qualifiers are left out. A name of 8 and a value of 10 characters give 16 + 10 + 32 = 58, for
// which Write reserves 58 * 5 / 4 = 72.
size_t EstimateSize(const XMP_Node& node) {
  constexpr size_t kMarkupPerNode = 32;
  size_t size = 2 * node.fName.size() + node.fValue.size() + kMarkupPerNode;
  for (const auto& child : node.fChildren) size += EstimateSize(*child);
  return size;
}

class RDFWriter {
 public:
  explicit RDFWriter(const XMP_SerializeFormat& format) : fFormat(format) {}

  // Callable on an rvalue only, since it moves the text out and leaves the set of declared
  // prefixes filled. If both options are set, compact wins over nested.
  std::string Write(XMP_Node& root) && {
    const Form form = fFormat.fOptions & kSerializeCompact             ? Form::kCompact
                      : fFormat.fOptions & kSerializeNestedDescription ? Form::kNested
                                                                       : Form::kElements;
    fText.reserve(EstimateSize(root) * 5 / 4);
    fText += "<rdf:RDF";
    Attribute("xmlns:rdf", kNamespaceRDF);
    EndLine(">");
    StartTag(2, kDescription);
    Attribute("rdf:about", root.fName);
    // Has to come before the tag is closed, so the whole tree is searched for prefixes before any
    // property is written.
    for (const auto& schema : root.fChildren) DeclareNamespaces(*schema);

    bool hasElements = false;
    for (const auto& schema : root.fChildren) {
      if (form == Form::kCompact) FieldAttributes(*schema, 3);
      // Settles how the tag ends before any element is written. In the compact form it takes a
      // property that fits no attribute; in the others a single schema is enough. If it stays
      // false, the ChildElements calls below write nothing.
      hasElements |= form != Form::kCompact || !std::ranges::all_of(schema->fChildren, FitsAttribute);
    }
    EndLine(hasElements ? ">" : "/>");
    for (const auto& schema : root.fChildren) ChildElements(*schema, 3, form);
    if (hasElements) EndTag(2, kDescription);
    Indent(1);
    fText += "</rdf:RDF>";
    return std::move(fText);
  }

 private:
  enum class Form { kElements, kNested, kCompact };

  void Indent(uint32_t level) {
    for (uint32_t i = 0; i < fFormat.fBaseIndent + level; ++i) fText += fFormat.fIndent;
  }
  void EndLine(std::string_view text) { fText.append(text).append(fFormat.fNewline); }
  /// Leaves the tag open for attributes.
  void StartTag(uint32_t level, std::string_view name) {
    Indent(level);
    fText.append("<").append(name);
  }
  void EndTag(uint32_t level, std::string_view name) {
    Indent(level);
    fText.append("</").append(name);
    EndLine(">");
  }
  void NameAndValue(std::string_view name, std::string_view value) {
    fText.append(name).append("=\"");
    AppendEscaped(fText, value, Context::kAttribute);
    fText += '"';
  }
  void Attribute(std::string_view name, std::string_view value) {
    fText += ' ';
    NameAndValue(name, value);
  }
  void NewLine(uint32_t level) {
    fText += fFormat.fNewline;
    Indent(level);
  }

  void Declare(std::string_view prefix) {
    // A prefix comes with its colon and is remembered that way. For `dc:` the set holds `dc:`, and
    // only the printed name is shortened, to `xmlns:dc`.
    if (prefix.empty() || !fDeclared.insert(prefix).second) return;
    const auto uri = RegisteredNamespaces().URIForPrefix(prefix);
    if (!uri) ThrowXMP(XMP_ErrorId::kFailedCheck, "Internal check failed: nsFound");
    prefix.remove_suffix(1);
    NewLine(4);
    NameAndValue(std::string("xmlns:").append(prefix), *uri);
  }

  // A schema node carries its prefix as its value. Further prefixes come from struct fields and
  // qualifiers, at any depth; array items are only descended into.
  void DeclareNamespaces(const XMP_Node& node) {
    if (node.Has(OptSchema)) Declare(node.fValue);
    if (node.Has(OptStruct)) {
      for (const auto& field : node.fChildren) Declare(PrefixOf(field->fName));
    }
    for (const auto& child : node.fChildren) DeclareNamespaces(*child);
    for (const auto& qualifier : node.fQualifiers) {
      Declare(PrefixOf(qualifier->fName));
      DeclareNamespaces(*qualifier);
    }
  }

  void FieldAttributes(const XMP_Node& parent, uint32_t level) {
    for (const auto& field : parent.fChildren) {
      if (!FitsAttribute(field)) continue;
      NewLine(level);
      NameAndValue(field->fName, field->fValue);
    }
  }

  void ChildElements(XMP_Node& parent, uint32_t level, Form form) {
    for (const auto& child : parent.fChildren) {
      if (form != Form::kCompact || !FitsAttribute(child)) Element(*child, level, form);
    }
  }

  void Element(XMP_Node& node, uint32_t level, Form form) {
    const std::string_view name = IsItem(node) ? "rdf:li" : std::string_view(node.fName);
    StartTag(level, name);
    for (const auto& qualifier : node.fQualifiers) {
      if (IsAttributeQualifier(qualifier)) Attribute(qualifier->fName, qualifier->fValue);
    }
    // Also true without qualifiers. Once those fit for attributes are on the tag, the value can
    // follow directly.
    if (std::ranges::all_of(node.fQualifiers, IsAttributeQualifier)) return Content(node, name, level, form);

    // An element with rdf:resource has to be empty, so it has no place for the rdf:value that
    // general qualifiers need.
    if (node.Qualifier(kResource)) ThrowXMP(XMP_ErrorId::kBadRDF, "Can't mix rdf:resource and general qualifiers");
    // From here down the whole subtree is written as elements, the value as well as its
    // qualifiers.
    if (form == Form::kCompact) form = Form::kElements;
    // The value becomes an rdf:value element with the qualifiers as its siblings, which is the
    // shape that a reader folds back into one qualified node.
    Resource(name, level, form, [&](uint32_t inner) {
      StartTag(inner, "rdf:value");
      Content(node, "rdf:value", inner, form);
      for (const auto& qualifier : node.fQualifiers) {
        if (!IsAttributeQualifier(qualifier)) Element(*qualifier, inner, form);
      }
    });
  }

  // Each of the following finishes an element whose start tag is still open.

  void Content(XMP_Node& node, std::string_view name, uint32_t level, Form form) {
    if (node.Has(OptArray)) return ArrayContent(node, name, level, form);
    if (node.Has(OptStruct)) {
      return form == Form::kCompact ? CompactStructContent(node, name, level) : StructContent(node, name, level, form);
    }
    if (node.Has(OptURIValue)) Attribute(kResource, node.fValue);
    if (node.Has(OptURIValue) || node.fValue.empty()) return EndLine("/>");
    // No line break or indent may surround the text, since a reader would take it for part of the
    // value.
    fText += '>';
    AppendEscaped(fText, node.fValue, Context::kContent);
    fText.append("</").append(name);
    EndLine(">");
  }

  void ArrayContent(XMP_Node& array, std::string_view name, uint32_t level, Form form) {
    // A node with both options is written as rdf:Alt, because that one is tested first.
    const std::string_view container = array.Has(OptAlternate) ? "rdf:Alt"
                                       : array.Has(OptOrdered) ? "rdf:Seq"
                                                               : "rdf:Bag";
    // Changes the order in the tree itself, so it must run before the items are written, and the
    // tree cannot be const.
    if (array.Has(OptAltText)) OrderAltTextItems(array);
    EndLine(">");
    StartTag(level + 1, container);
    EndLine(array.fChildren.empty() ? "/>" : ">");
    ChildElements(array, level + 2, form);
    if (!array.fChildren.empty()) EndTag(level + 1, container);
    EndTag(level, name);
  }

  void StructContent(XMP_Node& node, std::string_view name, uint32_t level, Form form) {
    // With rdf:resource the element must stay empty whatever the form, so the fields can only be
    // attributes, and a field that does not fit is an error.
    if (node.Qualifier(kResource)) {
      for (const auto& field : node.fChildren) {
        if (!FitsAttribute(field)) ThrowXMP(XMP_ErrorId::kBadRDF, "Can't mix rdf:resource and complex fields");
        NewLine(level + 1);
        Attribute(field->fName, field->fValue);
      }
      EndLine("/>");
    } else if (!node.fChildren.empty()) {
      Resource(name, level, form, [&](uint32_t inner) { ChildElements(node, inner, form); });
    } else if (form == Form::kNested) {
      EndLine(">");
      StartTag(level + 1, kDescription);
      EndLine("/>");
      EndTag(level, name);
    } else {
      // An empty struct needs this mark: a bare empty element would be read back as a simple
      // property without a value.
      fText += kResourceParseType;
      EndLine("/>");
    }
  }

  void CompactStructContent(XMP_Node& node, std::string_view name, uint32_t level) {
    const bool hasAttributes = std::ranges::any_of(node.fChildren, FitsAttribute);
    const bool hasElements = !std::ranges::all_of(node.fChildren, FitsAttribute);
    if (hasElements && node.Qualifier(kResource)) {
      ThrowXMP(XMP_ErrorId::kBadRDF, "Can't mix rdf:resource qualifier and element fields");
    }
    // Also the way for an empty struct, as any_of is false when there are no fields.
    if (!hasAttributes) return StructContent(node, name, level, Form::kCompact);
    if (!hasElements) {
      // With nothing but simple fields the element needs no content; its attributes alone make it
      // a struct to the reader.
      FieldAttributes(node, level + 1);
      return EndLine("/>");
    }
    // A mixture needs an inner rdf:Description to hold the attributes, because an element with
    // rdf:parseType may not have property attributes.
    EndLine(">");
    StartTag(level + 1, kDescription);
    FieldAttributes(node, level + 2);
    EndLine(">");
    ChildElements(node, level + 1, Form::kCompact);
    EndTag(level + 1, kDescription);
    EndTag(level, name);
  }

  /// `writeMembers` is given the level of the property elements that it writes.
  template <class WriteMembers>
  void Resource(std::string_view name, uint32_t level, Form form, const WriteMembers& writeMembers) {
    // The nested form puts one more element between, so members move in by two levels instead of
    // one: for an element at level 3 they stand at 5, otherwise at 4.
    if (form == Form::kNested) {
      EndLine(">");
      StartTag(level + 1, kDescription);
      EndLine(">");
      writeMembers(level + 2);
      EndTag(level + 1, kDescription);
    } else {
      fText += kResourceParseType;
      EndLine(">");
      writeMembers(level + 1);
    }
    EndTag(level, name);
  }

  const XMP_SerializeFormat& fFormat;
  std::string fText;
  // Holds views into the tree, such as the value of a schema node, so those texts must not change
  // while namespaces are being declared. Write declares rdf: itself, and xml: needs no
  // declaration.
  std::unordered_set<std::string_view> fDeclared = {"xml:", "rdf:"};
};

}  // namespace

std::string WriteRDF(XMP_Node& root, const XMP_SerializeFormat& format) { return RDFWriter(format).Write(root); }
