/*
 * Turns the XML nodes below rdf:RDF into an XMP_Node tree by recursive descent. ParseNodeElement
 * reads an element's attributes and then its children as properties; ParsePropertyElement picks
 * the form of each property, and the forms with inner fields lead back to ParseNodeElement or
 * ParsePropertyElementList. New properties, items and fields are attached by AddChildProperty.
 * Names and texts are moved out of the XML on the way, so a name must be examined before its node
 * is taken. After a recoverable error the walk goes on with the next sibling.
 */
#include "metadata/xmp/packet/rdf_parser.h"

#include <algorithm>
#include <utility>

#include "foundation/text/ascii.h"
#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/node.h"
#include "metadata/xmp/model/path.h"
#include "metadata/xmp/packet/xml_parser.h"

namespace {

using XmlKind = XML_Node::Kind;

/// Names are searched linearly, so their number is bounded. Array items are not.
constexpr size_t kMaxNamedChildren = 4096;

constexpr std::string_view kValueName = "rdf:value";
constexpr const char* kNamespaceRequired = "XML namespace required for all elements and attributes";

/// The names to which the RDF grammar gives a meaning of its own.
enum class Term { kOther, kID, kAbout, kParseType, kResource, kNodeID, kDatatype, kDescription, kLi, kReserved };

// Names that the table lacks, such as rdf:Bag, rdf:value or rdf:_1, come out as kOther and pass
// for ordinary names. The kReserved ones are refused wherever a term is tested.
Term ClassifyRDFTerm(const XML_Node& node) {
  static constexpr std::pair<std::string_view, Term> kTerms[] = {
      {"li", Term::kLi},
      {"parseType", Term::kParseType},
      {"Description", Term::kDescription},
      {"about", Term::kAbout},
      {"resource", Term::kResource},
      {"ID", Term::kID},
      {"nodeID", Term::kNodeID},
      {"datatype", Term::kDatatype},
      {"RDF", Term::kReserved},
      {"aboutEach", Term::kReserved},
      {"aboutEachPrefix", Term::kReserved},
      {"bagID", Term::kReserved},
  };
  std::string_view name = node.fQualifiedName;
  if (!SkipPrefix(name, "rdf:")) return Term::kOther;
  for (const auto& [text, term] : kTerms) {
    if (name == text) return term;
  }
  return Term::kOther;
}

bool IsLanguage(const XML_Node& attribute) { return attribute.fQualifiedName == kXMP_LanguageName; }
bool IsText(const XML_Node& node) { return node.fKind == XmlKind::kText; }

bool IsNumberedItem(std::string_view name) {
  // For `rdf:_12` the digits `12` are left. The test for emptiness is needed for a bare `rdf:_`,
  // as all_of holds for an empty text.
  return SkipPrefix(name, "rdf:_") && !name.empty() && std::ranges::all_of(name, IsDigit);
}

// Every name that is not a container means a struct, rdf:Description and typed nodes alike; the
// caller tells those two apart by name.
XMP_Options FormOfContainer(std::string_view name) {
  return name == "rdf:Bag"   ? OptArray
         : name == "rdf:Seq" ? OptSequence
         : name == "rdf:Alt" ? OptAlternative
                             : OptStruct;
}

// Takes the name and value out of `xml` but leaves its attributes and children, which callers
// still walk afterwards.
XMP_Node::Owner TakeNode(XML_Node& xml) {
  return std::make_unique<XMP_Node>(std::move(xml.fQualifiedName), std::move(xml.fValue), 0);
}

/// One function for each production of the grammar. Those at the top level have the root as their parent.
class RDFParser {
 public:
  RDFParser(XMP_Node& root, GenericErrorCallback& errors) : fRoot(root), fErrors(errors) {}

  void ParseRoot(XML_Node& rdf) {
    if (!rdf.fAttributes.empty()) BadRDF("Invalid attributes of rdf:RDF element");
    for (XML_Node& child : rdf.fChildren) {
      // Stray text and instructions get through as well: their names classify as kOther, so
      // ParseNodeElement reports them as typed nodes at top level.
      if (!child.IsWhitespaceNode()) ParseNodeElement(fRoot, child);
    }
  }

 private:
  /// Both return null, as the node that was not made.
  XMP_Node* BadRDF(const char* message) { return Report(XMP_ErrorId::kBadRDF, message); }
  XMP_Node* BadXMP(const char* message) { return Report(XMP_ErrorId::kBadXMP, message); }
  XMP_Node* Report(XMP_ErrorId id, const char* message) {
    fErrors.ReportError(XMP_Severity::kRecoverable, id, message);
    return nullptr;
  }

  // To be called before adding: a list of 4095 may take one more, a list of 4096 is refused. Each
  // addition searches the list first, so the work grows with the square of its length.
  void CheckRoom(const XMP_Node::List& named) {
    if (named.size() >= kMaxNamedChildren) fErrors.ReportFatal(XMP_ErrorId::kBadXMP, "Too many properties");
  }

  // Containers and typed nodes both arrive as kOther. Below the top level their meaning is already
  // stored in `parent`, as an option or a type qualifier, so only their contents remain to be
  // read.
  void ParseNodeElement(XMP_Node& parent, XML_Node& element) {
    const Term term = ClassifyRDFTerm(element);
    if (term != Term::kDescription && term != Term::kOther) {
      BadRDF("Node element must be rdf:Description or typedNode");
    } else if (term == Term::kOther && &parent == &fRoot) {
      BadXMP("Top level typedNode not allowed");
    } else {
      ParseNodeElementAttrs(parent, element);
      ParsePropertyElementList(parent, element);
    }
  }

  void ParseNodeElementAttrs(XMP_Node& parent, XML_Node& element) {
    // rdf:about, rdf:ID and rdf:nodeID count as one identity. The second of them on an element is
    // reported and its value is not looked at.
    bool isIdentified = false;
    for (XML_Node& attribute : element.fAttributes) {
      const Term term = ClassifyRDFTerm(attribute);
      if (term == Term::kOther) {
        AddChildProperty(parent, attribute);
      } else if (term != Term::kID && term != Term::kAbout && term != Term::kNodeID) {
        BadRDF("Invalid nodeElement attribute");
      } else if (std::exchange(isIdentified, true)) {
        BadRDF("Mutally exclusive about, ID, nodeID attributes");
      } else if (term == Term::kAbout && &parent == &fRoot && !attribute.fValue.empty()) {
        // The first rdf:about that is not empty names the whole tree, and later ones must be equal
        // or empty. With `a`, then an empty one, then `b`, the name stays `a` and only `b` is
        // reported; the properties of all three elements are still read.
        if (fRoot.fName.empty()) fRoot.fName = attribute.fValue;
        if (fRoot.fName != attribute.fValue) BadXMP("Mismatched top level rdf:about values");
      }
    }
  }

  void ParsePropertyElementList(XMP_Node& parent, XML_Node& element) {
    for (XML_Node& child : element.fChildren) {
      if (child.fKind == XmlKind::kElement) {
        ParsePropertyElement(parent, child);
      } else if (!child.IsWhitespaceNode()) {
        BadRDF("Expected property element node not found");
      }
    }
  }

  XMP_Node* ParsePropertyElement(XMP_Node& parent, XML_Node& element) {
    if (const Term term = ClassifyRDFTerm(element); term != Term::kOther && term != Term::kLi) {
      return BadRDF("Invalid property element name");
    }
    // The other forms accept at most three attributes: xml:lang, rdf:ID and one of rdf:datatype or
    // rdf:parseType. With a fourth, only the form written wholly in attributes is left.
    if (element.fAttributes.size() > 3) return ParseEmptyPropertyElement(parent, element);

    // xml:lang and rdf:ID may accompany any form, so the first attribute besides them decides.
    const auto telling = std::ranges::find_if(element.fAttributes, [](const XML_Node& attribute) {
      return !IsLanguage(attribute) && ClassifyRDFTerm(attribute) != Term::kID;
    });
    if (telling == element.fAttributes.end()) {
      // all_of also holds without children, so an empty element becomes a simple property with an
      // empty value, not a struct.
      return std::ranges::all_of(element.fChildren, IsText) ? ParseLiteralPropertyElement(parent, element)
                                                            : ParseResourcePropertyElement(parent, element);
    }
    const Term term = ClassifyRDFTerm(*telling);
    if (term == Term::kDatatype) return ParseLiteralPropertyElement(parent, element);
    if (term != Term::kParseType) return ParseEmptyPropertyElement(parent, element);
    if (telling->fValue == "Resource") return ParseTypeResourceElement(parent, element);
    if (telling->fValue == "Literal") return BadXMP("ParseTypeLiteral property element not allowed");
    if (telling->fValue == "Collection") return BadXMP("ParseTypeCollection property element not allowed");
    return BadXMP("ParseTypeOther property element not allowed");
  }

  /// Adds the property with its language. Apart from that, rdf:ID and `expected`, the element may have no attributes.
  XMP_Node* AddElementProperty(XMP_Node& parent, XML_Node& element, Term expected, const char* complaint) {
    // Moves the element's name away, so a caller that needs it must look first. A wrong attribute
    // is reported below but does not cost the property.
    XMP_Node* node = AddChildProperty(parent, element);
    if (!node) return nullptr;
    for (XML_Node& attribute : element.fAttributes) {
      if (IsLanguage(attribute)) {
        node->AddQualifier(TakeNode(attribute));
      } else if (const Term term = ClassifyRDFTerm(attribute); term != Term::kID && term != expected) {
        BadRDF(complaint);
      }
    }
    return node;
  }

  XMP_Node* ParseResourcePropertyElement(XMP_Node& parent, XML_Node& element) {
    // Skipped with all its content and without a report.
    if (&parent == &fRoot && element.fQualifiedName == "iX:changes") return nullptr;
    XMP_Node* node = AddElementProperty(parent, element, Term::kID, "Invalid attribute for resource property element");
    if (!node) return nullptr;

    // Blank text after the last child is still in the XML tree and would count as a surplus child
    // at the end of this function.
    std::erase_if(element.fChildren, std::mem_fn(&XML_Node::IsWhitespaceNode));
    if (element.fChildren.empty()) return BadRDF("Missing child of resource property element");
    XML_Node& content = element.fChildren.front();
    if (content.fKind != XmlKind::kElement) return BadRDF("Children of resource property element must be XML elements");

    const std::string_view name = content.fQualifiedName;
    const XMP_Options form = FormOfContainer(name);
    if (form == OptStruct && name != "rdf:Description") {
      if (content.fNamespaceURI.empty()) return BadXMP("All XML elements must be in a namespace");
      // The type is the namespace URI followed by the local name. For `ns:Part`, PrefixOf gives
      // the three characters `ns:` and substr leaves `Part`.
      const std::string type = std::string(content.fNamespaceURI).append(name.substr(PrefixOf(name).size()));
      node->AddQualifier(XMP_Node::Make(kXMP_TypeName, type, OptURIValue));
    }
    // Has to precede ParseNodeElement, because AddChildProperty accepts rdf:li only in a container
    // that already has OptArray.
    node->fOptions |= form;
    ParseNodeElement(*node, content);
    // Both steps need the finished children, and OptHasValueElement is set only while they are
    // being added.
    if (node->Has(OptHasValueElement)) {
      FoldValueElement(*node);
    } else if (node->Has(OptAlternate)) {
      MarkAltTextArray(*node);
    }
    // Only the first child is parsed. Whatever follows it is reported, and the property is kept.
    if (element.fChildren.size() > 1) BadRDF("Invalid child of resource property element");
    return node;
  }

  XMP_Node* ParseLiteralPropertyElement(XMP_Node& parent, XML_Node& element) {
    XMP_Node* node =
        AddElementProperty(parent, element, Term::kDatatype, "Invalid attribute for literal property element");
    if (!node) return nullptr;
    // An xpacket instruction can split the text into several nodes, so the pieces are joined in
    // order. Elements can turn up here when rdf:datatype chose this form.
    for (const XML_Node& child : element.fChildren) {
      if (IsText(child)) {
        node->fValue += child.fValue;
      } else {
        BadRDF("Invalid child of literal property element");
      }
    }
    return node;
  }

  XMP_Node* ParseTypeResourceElement(XMP_Node& parent, XML_Node& element) {
    XMP_Node* node = AddElementProperty(parent, element, Term::kParseType,
                                        "Invalid attribute for ParseTypeResource property element");
    if (!node) return nullptr;
    // The fields stand directly in the element, with no node element between. Setting the option
    // before looking at them keeps an element without fields a struct.
    node->fOptions |= OptStruct;
    ParsePropertyElementList(*node, element);
    if (node->Has(OptHasValueElement)) FoldValueElement(*node);
    return node;
  }

  /// The attributes are the value with its qualifiers or, where there is no value, the fields of a struct.
  XMP_Node* ParseEmptyPropertyElement(XMP_Node& parent, XML_Node& element) {
    if (!element.fChildren.empty())
      return BadRDF("Nested content not allowed with rdf:resource or property attributes");

    XML_Node* resource = nullptr;
    XML_Node* value = nullptr;
    bool hasNodeID = false;
    bool hasFields = false;
    // This pass only checks and collects. Nothing is added until all attributes have been
    // accepted, so a return from here leaves `parent` as it was.
    for (XML_Node& attribute : element.fAttributes) {
      switch (ClassifyRDFTerm(attribute)) {
        case Term::kID: break;
        case Term::kResource: resource = &attribute; break;
        case Term::kNodeID: hasNodeID = true; break;
        case Term::kOther:
          if (attribute.fQualifiedName == kValueName) value = &attribute;
          // rdf:value sets this flag too, which is why `value` is tested again when the form is
          // chosen.
          hasFields |= !IsLanguage(attribute);
          break;
        default: return BadRDF("Unrecognized attribute of empty property element");
      }
      if (resource && hasNodeID) return BadRDF("Empty property element can't have both rdf:resource and rdf:nodeID");
      if (resource && value) return BadXMP("Empty property element can't have both rdf:value and rdf:resource");
    }

    XMP_Node* node = AddChildProperty(parent, element);
    if (!node) return nullptr;
    if (resource || value) node->fValue = std::move((resource ? resource : value)->fValue);
    // Attributes `ns:b` and `ns:c` alone give a struct with two fields. If rdf:value is `x`, the
    // node is the simple value `x`, and `ns:b` qualifies it. rdf:resource gives a URI, again with
    // the others as qualifiers. xml:lang alone leaves a simple empty value.
    node->fOptions |= resource ? OptURIValue : hasFields && !value ? OptStruct : 0;
    for (XML_Node& attribute : element.fAttributes) {
      if (&attribute == value || ClassifyRDFTerm(attribute) != Term::kOther) continue;
      if (node->Has(OptStruct) && !IsLanguage(attribute)) {
        AddChildProperty(*node, attribute);
      } else if (attribute.fNamespaceURI.empty()) {
        BadRDF(kNamespaceRequired);
      } else {
        CheckRoom(node->fQualifiers);
        node->AddQualifier(TakeNode(attribute));
      }
    }
    return node;
  }

  XMP_Node* AddChildProperty(XMP_Node& container, XML_Node& xml) {
    if (xml.fNamespaceURI.empty()) return BadRDF(kNamespaceRequired);
    const std::string& name = xml.fQualifiedName;
    if (container.Has(OptArray)) {
      if (name != "rdf:li" && !IsNumberedItem(name)) return BadRDF("Array items cannot have arbitrary child names");
      // All items share this name, whether written as rdf:li or numbered, so they bypass the
      // duplicate search and CheckRoom. They keep document order; the numbers are not used for
      // sorting.
      xml.fQualifiedName = kXMP_ArrayItemName;
      return &container.AppendChild(TakeNode(xml));
    }
    if (name == "rdf:li") return BadRDF("Misplaced rdf:li element");

    const bool isTopLevel = &container == &fRoot;
    // A top level property goes under the schema node of its namespace, and duplicates are looked
    // for there instead of in the root.
    XMP_Node& parent = isTopLevel ? EnsureSchemaNode(fRoot, xml.fNamespaceURI) : container;
    // The first one wins. Callers stop on null, so the content of the later one is skipped with
    // it.
    if (parent.Child(name)) return BadXMP("Duplicate property or field node");
    CheckRoom(parent.fChildren);
    if (name == kValueName) {
      if (isTopLevel) return BadRDF("Misplaced rdf:value element");
      parent.fOptions |= OptHasValueElement;
      // Goes to the front wherever it stood in the document, because FoldValueElement takes the
      // first field for the value.
      return &parent.InsertChild(0, TakeNode(xml));
    }
    // `name` refers to the text that TakeNode moves away, so from here on only node.fName may be
    // read.
    XMP_Node& node = parent.AppendChild(TakeNode(xml));
    if (isTopLevel && StandardAliases().Find(node.fName)) {
      node.fOptions |= OptAliasName;
      fRoot.fOptions |= OptTreeHasAliases;
    }
    return &node;
  }

  /// Turns a struct whose first field is rdf:value into that value, with the other fields as its qualifiers.
  void FoldValueElement(XMP_Node& node) {
    // The list is emptied first because the value may be a struct or array itself, whose children
    // then take the place of the fields.
    XMP_Node::List fields = std::exchange(node.fChildren, {});
    const XMP_Node::Owner value = std::move(fields.front());
    fields.erase(fields.begin());

    // Conflicts are settled in two ways. A qualifier of the value displaces the node's own, so
    // xml:lang on rdf:value beats the one on the property; a field gives way to a qualifier that
    // is already there.
    for (auto& qualifier : value->fQualifiers) {
      if (XMP_Node* own = node.Qualifier(qualifier->fName)) {
        BadXMP(own->fName == kXMP_LanguageName ? "Duplicate xml:lang for rdf:value element"
                                               : "Duplicate qualifier node");
        own->Detach();
      }
      node.AddQualifier(std::move(qualifier));
    }
    for (auto& field : fields) {
      CheckRoom(node.fQualifiers);
      if (node.Qualifier(field->fName)) {
        BadXMP("Duplicate qualifier");
      } else {
        node.AddQualifier(std::move(field));
      }
    }

    // Only the two struct flags are cleared; the form of the value is added to the rest. A struct
    // with rdf:value `x` and field `ns:q` thus ends as the simple value `x` with qualifier `ns:q`.
    node.fOptions = (node.fOptions & ~(OptStruct | OptHasValueElement)) | value->fOptions;
    node.fValue = std::move(value->fValue);
    for (auto& child : value->fChildren) node.AppendChild(std::move(child));
  }

  XMP_Node& fRoot;
  GenericErrorCallback& fErrors;
};

}  // namespace

void ParseRDFRoot(XML_Node& rdf, XMP_Node& root, GenericErrorCallback& errors) {
  RDFParser(root, errors).ParseRoot(rdf);
}
