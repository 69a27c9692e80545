#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GenericErrorCallback;
class XMP_NamespaceTable;
struct XML_ParserStruct;

struct XML_Node {
  enum class Kind : uint8_t { kRoot, kElement, kAttribute, kText, kInstruction };

  bool IsWhitespaceNode() const;

  Kind fKind = Kind::kRoot;
  std::string_view fNamespaceURI;  ///< The namespace table's own text; empty for a name without a namespace.
  std::string fQualifiedName;      ///< With the registered prefix, whichever the document used.
  std::string fValue;
  std::vector<XML_Node> fAttributes;
  std::vector<XML_Node> fChildren;
};

/// Builds a tree of XML_Node with expat and registers the namespaces that the document declares. Malformed XML is a
/// recoverable error that leaves what came before it. A DOCTYPE, and sizes that no honest packet has, are fatal.
class ExpatAdapter {
 public:
  ExpatAdapter(XMP_NamespaceTable& namespaces, GenericErrorCallback& errors);
  ExpatAdapter(const ExpatAdapter&) = delete;

  void ParseChunk(std::string_view bytes, bool isLast);

  XML_Node& Tree() { return fTree; }

 private:
  struct Namespace {
    std::string_view fURI;
    std::string_view fPrefix;
  };
  struct FreeParser {
    void operator()(XML_ParserStruct* parser) const;
  };

  /// Calls a handler on behalf of expat, through whose frames no exception may pass.
  template <auto kHandler, class... Arguments>
  static void Dispatch(void* adapter, Arguments... arguments);

  void OnStartNamespace(const char* prefix, const char* uri);
  void OnStartElement(const char* name, const char** attributes);
  void OnEndElement(const char* name);
  void OnCharacterData(const char* text, int length);
  void OnProcessingInstruction(const char* target, const char* data);
  void OnDocumentType(const char* name, const char* systemId, const char* publicId, int hasInternalSubset);

  XML_Node& AddNode(std::vector<XML_Node>& list, XML_Node::Kind kind);
  void BuildQualifiedName(std::string_view expatName, const XML_Node& parent, XML_Node& node);

  XMP_NamespaceTable& fNamespaces;
  GenericErrorCallback& fErrors;
  std::unique_ptr<XML_ParserStruct, FreeParser> fParser;
  std::exception_ptr fFailure;
  bool fIsMalformed = false;

  XML_Node fTree;
  std::vector<XML_Node*> fOpenElements;  ///< Stable, as an element gains no sibling while it is open.
  size_t fNodeCount = 0;
  std::unordered_map<std::string_view, Namespace> fDeclared;  ///< By the URI as the document writes it.
};
