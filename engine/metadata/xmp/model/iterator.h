#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/xmp/model/node.h"

class XMPMeta;

inline constexpr uint32_t IterChildrenOnly = 0x100;
inline constexpr uint32_t IterLeavesOnly = 0x200;
inline constexpr uint32_t IterLeafNamesOnly = 0x400;  ///< Only the last step of each path, in that step's namespace.
inline constexpr uint32_t IterNoQualifiers = 0x1000;

enum class XMP_Skip { kThisSubtree, kRemainingSiblings };

struct XMP_IteratedNode {
  std::string fSchema;
  std::string fPath;  ///< Empty for a schema.
  std::string fValue;
  XMP_Options fOptions = 0;
};

/// Walks a tree in pre-order, qualifiers before children. It finds each node again by its path, so the tree may
/// change between two steps; nodes that have vanished are passed over.
class XMPIterator {
 public:
  /// Without a path the whole schema is walked, and without a schema the whole tree.
  explicit XMPIterator(const XMPMeta& meta, std::string_view schema = {}, std::string_view path = {},
                       uint32_t options = 0);

  std::optional<XMP_IteratedNode> Next();
  /// Relative to the node that Next reported last.
  void Skip(XMP_Skip what);

 private:
  struct Entry {
    std::string fPath;  ///< The URI for a schema.
    size_t fLeafOffset = 0;
    bool fIsSchema = false;
  };
  /// Siblings still to be visited, the next one last.
  using Level = std::vector<Entry>;

  void StartAtProperty(std::string_view path);
  void StartAtSchemas();
  static Entry SchemaEntry(const XMP_Node& schema) { return {schema.fName, 0, true}; }
  /// Puts the children of the node, and above them its qualifiers, on the stack.
  void Expand(const Entry& entry, const XMP_Node& node, bool withQualifiers);
  const XMP_Node* Find(const Entry& entry);

  const XMPMeta& fMeta;
  const uint32_t fOptions;
  std::string fSchema;
  std::vector<Level> fStack;
  size_t fReportedDepth = 0;  ///< The height of the stack up to the siblings of the node reported last.
};
