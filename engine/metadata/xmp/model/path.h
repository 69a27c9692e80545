#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/xmp/model/node.h"

struct XPathStep {
  enum class Kind : uint8_t {
    kField,              ///< ns:name
    kQualifier,          ///< ?ns:name
    kIndex,              ///< [3]
    kLast,               ///< [last()]
    kQualifierSelector,  ///< [?ns:name="value"]
    kFieldSelector,      ///< [ns:name="value"]
  };

  Kind fKind = Kind::kField;
  std::string fText;  ///< As shown above; an at sign has become a question mark.

  bool operator==(const XPathStep&) const = default;
};

struct XMP_Alias;

/// A checked path. The first step is the qualified name of a top-level property.
struct XPath {
  std::string_view fSchema;  ///< Refers to the text given to ParseXPath.
  std::vector<XPathStep> fSteps;
  const XMP_Alias* fAlias = nullptr;  ///< Set when the first step is an alias.

  const std::string& RootName() const { return fSteps.front().fText; }
};

/// A first step without a prefix takes that of the schema.
XPath ParseXPath(std::string_view schema, std::string_view path);
/// The same without a look at the aliases, for defining them.
XPath ParseXPathSteps(std::string_view schema, std::string_view path);

struct XPathSelector {
  std::string_view fName;
  std::string fValue;
};
XPathSelector SplitSelector(std::string_view stepText);

/// The node at the end of the path, or null.
XMP_Node* ResolveXPath(const XMP_Node& root, const XPath& path);

/// The same, but makes what is missing; `leafOptions` go to the last node only if that is new. A walk that fails, by
/// an exception or with null, leaves nothing behind.
XMP_Node* CreateXPath(XMP_Node& root, const XPath& path, XMP_Options leafOptions);

/// The schema of a registered namespace, made if need be.
XMP_Node& EnsureSchemaNode(XMP_Node& root, std::string_view uri);

/// The index that stands for the last item of an array, whose items count from 1.
inline constexpr int32_t kXMP_LastItem = -1;

std::string ComposeArrayItemPath(std::string_view schema, std::string_view array, int32_t index);
std::string ComposeStructFieldPath(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                                   std::string_view fieldName);
std::string ComposeQualifierPath(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                                 std::string_view qualifierName);
