/*
 * Builds a tree of XML_Node below fTree from bytes that ParseChunk feeds to Expat. Expat calls
 * back through Dispatch: namespace declarations fill fDeclared before the names that use them
 * arrive, elements are pushed on fOpenElements and popped at their end, and text and xpacket
 * instructions go to the innermost open element. BuildQualifiedName exchanges the URI in each name
 * for its registered prefix. Malformed XML is reported as recoverable, while a DOCTYPE or an
 * exceeded limit is fatal.
 */
#include "metadata/xmp/packet/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <utility>

#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/node.h"
#include "metadata/xmp/namespaces.h"

namespace {

/// Expat puts this between the URI and the local part of a name.
constexpr char kSeparator = '@';

// Bounds on the stack and memory that a packet can claim, each far above what real ones need.
constexpr size_t kMaxDepth = 128;
constexpr size_t kMaxNodes = 2'000'000;
constexpr size_t kMaxNamespaces = 1024;
constexpr size_t kMaxURILength = 1024;
// Every qualified name holds a copy of its prefix, so this length counts once for each node.
constexpr size_t kMaxPrefixLength = 128;

/// Expat counts bytes in an int.
constexpr size_t kMaxChunk = 1 << 30;

}  // namespace

// A text without characters counts as blank too; elements and instructions do not.
bool XML_Node::IsWhitespaceNode() const {
  const auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  return fKind == Kind::kText && std::ranges::all_of(fValue, isBlank);
}

void ExpatAdapter::FreeParser::operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }

// Expat is a C library, so no exception may pass through it. The exception is kept in fFailure,
// the parser is stopped, and ParseChunk throws it again once Expat has returned.
template <auto kHandler, class... Arguments>
void ExpatAdapter::Dispatch(void* adapter, Arguments... arguments) {
  auto& self = *static_cast<ExpatAdapter*>(adapter);
  // Expat may still deliver a few events after it has been stopped, and these must not touch the
  // tree.
  if (self.fFailure) return;
  try {
    (self.*kHandler)(arguments...);
  } catch (...) {
    self.fFailure = std::current_exception();
    XML_StopParser(self.fParser.get(), XML_FALSE);
  }
}

// Expat and fOpenElements hold the addresses of this object and of its fTree, so it has to stay
// where it was built.
ExpatAdapter::ExpatAdapter(XMP_NamespaceTable& namespaces, GenericErrorCallback& errors)
    : fNamespaces(namespaces),
      fErrors(errors),
      fParser(XML_ParserCreateNS(nullptr, kSeparator)),
      fOpenElements{&fTree} {
  XML_Parser parser = fParser.get();
  if (!parser) ThrowXMP(XMP_ErrorId::kNoMemory, "Failure creating Expat parser");
  XML_SetUserData(parser, this);
  XML_SetStartNamespaceDeclHandler(parser, Dispatch<&ExpatAdapter::OnStartNamespace>);
  XML_SetElementHandler(parser, Dispatch<&ExpatAdapter::OnStartElement>, Dispatch<&ExpatAdapter::OnEndElement>);
  XML_SetCharacterDataHandler(parser, Dispatch<&ExpatAdapter::OnCharacterData>);
  XML_SetProcessingInstructionHandler(parser, Dispatch<&ExpatAdapter::OnProcessingInstruction>);
  XML_SetStartDoctypeDeclHandler(parser, Dispatch<&ExpatAdapter::OnDocumentType>);
  // The one namespace that needs no declaration.
  fDeclared.emplace(kNamespaceXML, Namespace{kNamespaceXML, "xml:"});
}

void ExpatAdapter::ParseChunk(std::string_view bytes, bool isLast) {
  // Sends full pieces of 2^30 bytes ahead, none of them marked as last. With two and a half such
  // pieces, two go through here and the remaining half is parsed below with the caller's `isLast`.
  for (; bytes.size() > kMaxChunk; bytes.remove_prefix(kMaxChunk)) ParseChunk(bytes.substr(0, kMaxChunk), false);
  if (fIsMalformed) return;
  const XML_Status status = XML_Parse(fParser.get(), bytes.data(), static_cast<int>(bytes.size()), isLast);
  // Comes before the status is read, because a stopped parser also returns an error, which would
  // be reported as bad XML.
  if (fFailure) std::rethrow_exception(fFailure);
  fIsMalformed = status != XML_STATUS_OK;
  if (fIsMalformed) fErrors.ReportError(XMP_Severity::kRecoverable, XMP_ErrorId::kBadXML, "XML parsing failure");
}

void ExpatAdapter::OnStartNamespace(const char* declaredPrefix, const char* declaredURI) {
  // The URI is null where a declaration is withdrawn. For a URI seen before, the first entry stays
  // valid; entries need no scope, as Expat resolves prefixes itself.
  if (!declaredURI || fDeclared.contains(declaredURI)) return;
  const std::string_view prefix = declaredPrefix ? declaredPrefix : "_dflt_";
  const std::string_view uri = declaredURI;
  // The xml namespace is entered by the constructor and counts as well, which leaves room for 1023
  // others.
  if (fDeclared.size() >= kMaxNamespaces) fErrors.ReportFatal(XMP_ErrorId::kBadXML, "Too many namespaces");
  if (uri.size() > kMaxURILength || prefix.size() > kMaxPrefixLength) {
    fErrors.ReportFatal(XMP_ErrorId::kBadXML, "Namespace declaration is too long");
  }
  const bool isOldDC = uri == kNamespaceOldDC;
  const auto registered = fNamespaces.Register(isOldDC ? kNamespaceDC : uri, prefix);
  fDeclared.emplace(isOldDC ? kNamespaceOldDC : registered.fURI, Namespace{registered.fURI, registered.fPrefix});
}

void ExpatAdapter::OnStartElement(const char* name, const char** attributes) {
  // The list starts with fTree, so its size equals the depth of the new element: 128 is accepted,
  // 129 is not.
  if (fOpenElements.size() > kMaxDepth) fErrors.ReportFatal(XMP_ErrorId::kBadXML, "XML is nested too deeply");
  XML_Node& parent = *fOpenElements.back();
  // Blank text means nothing beside an element; dropping it here halves the size of the tree.
  if (!parent.fChildren.empty() && parent.fChildren.back().IsWhitespaceNode()) parent.fChildren.pop_back();
  XML_Node& element = AddNode(parent.fChildren, XML_Node::Kind::kElement);
  BuildQualifiedName(name, parent, element);
  // This pointer into the parent's vector stays good because nothing is added to the parent until
  // the element has been popped.
  fOpenElements.push_back(&element);

  // Expat counts names and values separately, hence the half.
  element.fAttributes.reserve(XML_GetSpecifiedAttributeCount(fParser.get()) / 2);
  for (; attributes[0]; attributes += 2) {
    XML_Node& attribute = AddNode(element.fAttributes, XML_Node::Kind::kAttribute);
    BuildQualifiedName(attributes[0], element, attribute);
    attribute.fValue = attributes[1];
    if (attribute.fQualifiedName == kXMP_LanguageName) attribute.fValue = NormalizeLanguageTag(attribute.fValue);
  }
}

void ExpatAdapter::OnEndElement(const char*) { fOpenElements.pop_back(); }

void ExpatAdapter::OnCharacterData(const char* text, int length) {
  std::vector<XML_Node>& siblings = fOpenElements.back()->fChildren;
  // Expat may deliver one text in several calls, so each piece is joined to a text that directly
  // precedes it.
  if (siblings.empty() || siblings.back().fKind != XML_Node::Kind::kText) AddNode(siblings, XML_Node::Kind::kText);
  siblings.back().fValue.append(text, length);
}

void ExpatAdapter::OnProcessingInstruction(const char* target, const char* data) {
  if (std::string_view(target) != "xpacket") return;
  XML_Node& instruction = AddNode(fOpenElements.back()->fChildren, XML_Node::Kind::kInstruction);
  instruction.fQualifiedName = target;
  instruction.fValue = data ? data : "";
}

// XMP has no use for a DOCTYPE, and its entities could multiply the text or draw in files.
void ExpatAdapter::OnDocumentType(const char*, const char*, const char*, int) {
  fErrors.ReportFatal(XMP_ErrorId::kBadXML, "DOCTYPE is not allowed");
}

XML_Node& ExpatAdapter::AddNode(std::vector<XML_Node>& list, XML_Node::Kind kind) {
  // Counts nodes ever made: blank text that is dropped again is not subtracted.
  if (++fNodeCount > kMaxNodes) fErrors.ReportFatal(XMP_ErrorId::kBadXML, "Too many XML nodes");
  XML_Node& node = list.emplace_back();
  node.fKind = kind;
  return node;
}

void ExpatAdapter::BuildQualifiedName(std::string_view expatName, const XML_Node& parent, XML_Node& node) {
  Namespace ns;
  // Searched from the end, since a URI may contain the separator but a local name cannot.
  if (const size_t separator = expatName.rfind(kSeparator); separator != expatName.npos) {
    const auto declared = fDeclared.find(expatName.substr(0, separator));
    // ReportFatal must not return here, as the next step reads through the iterator.
    if (declared == fDeclared.end()) fErrors.ReportFatal(XMP_ErrorId::kSystemFailure, "Unknown URI in Expat full name");
    ns = declared->second;
    expatName.remove_prefix(separator + 1);
  } else if ((expatName == "about" || expatName == "ID") && parent.fQualifiedName == "rdf:Description") {
    // Early writers left these two unprefixed.
    ns = {kNamespaceRDF, "rdf:"};
  }
  // A name without a namespace keeps an empty URI and no prefix, by which the RDF parser
  // recognizes and refuses it.
  node.fNamespaceURI = ns.fURI;
  node.fQualifiedName.reserve(ns.fPrefix.size() + expatName.size());
  node.fQualifiedName.append(ns.fPrefix).append(expatName);
}
