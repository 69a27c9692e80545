/*
 * Walks the tree with a stack of levels, which hold the paths of siblings still to visit. The
 * constructor fills the first level from a property or from the schemas; Next takes the last
 * entry, looks its node up anew and lets Expand push what lies below. Skip drops what was pushed
 * for the last node.
 */
#include "metadata/xmp/model/iterator.h"

#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/path.h"

XMPIterator::XMPIterator(const XMPMeta& meta, std::string_view schema, std::string_view path, uint32_t options)
    : fMeta(meta), fOptions(options), fSchema(schema) {
  constexpr uint32_t kIterationKindMask = 0xFF;
  if (options & kIterationKindMask) ThrowXMP(XMP_ErrorId::kBadOptions, "Unsupported iteration kind");

  if (!path.empty()) {
    StartAtProperty(path);
  } else {
    StartAtSchemas();
  }
  // Trades the starting node for what lies directly below it. Without a schema nothing is traded,
  // and the schemas themselves are reported.
  if ((options & IterChildrenOnly) && !schema.empty() && !fStack.back().empty()) {
    const Entry start = std::move(fStack.back().back());
    fStack.clear();
    Expand(start, *Find(start), true);
  }
}

void XMPIterator::StartAtProperty(std::string_view path) {
  Level& level = fStack.emplace_back();
  const XPath parsed = ParseXPath(fSchema, path);
  if (!ResolveXPath(fMeta.Tree(), parsed)) return;
  Entry& entry = level.emplace_back();
  for (const XPathStep& step : parsed.fSteps) {
    if (!entry.fPath.empty() && !step.fText.starts_with('[')) entry.fPath += '/';
    // Ends up at the start of the last step: 10 for dc:creator[2], whose leaf is [2].
    entry.fLeafOffset = entry.fPath.size();
    entry.fPath += step.fText;
  }
}

void XMPIterator::StartAtSchemas() {
  Level& level = fStack.emplace_back();
  const XMP_Node::List& schemas = fMeta.Tree().fChildren;
  for (auto schema = schemas.rbegin(); schema != schemas.rend(); ++schema) {
    const bool wanted = fSchema.empty() || fSchema == (*schema)->fName;
    if (wanted && !(*schema)->fChildren.empty()) level.push_back(SchemaEntry(**schema));
  }
}

void XMPIterator::Expand(const Entry& entry, const XMP_Node& node, bool withQualifiers) {
  const auto push = [this](const XMP_Node::List& nodes, const std::string& stem, std::string_view mark) {
    Level& level = fStack.emplace_back();
    level.reserve(nodes.size());
    // Filled from the back, as the next sibling is taken from the end; the numbers still follow
    // the list's own order from 1.
    for (size_t number = nodes.size(); number > 0; --number) {
      const std::string& name = nodes[number - 1]->fName;
      const std::string step = name == kXMP_ArrayItemName ? '[' + std::to_string(number) + ']' : name;
      level.push_back({std::string(stem).append(mark).append(step), stem.size()});
    }
  };
  if (!node.fChildren.empty()) {
    // Below a schema the name stands alone, below an array [n] follows directly, and below a
    // struct a slash comes between.
    push(node.fChildren, entry.fIsSchema ? "" : node.Has(OptArray) ? entry.fPath : entry.fPath + '/', "");
  }
  if (withQualifiers && !(fOptions & IterNoQualifiers) && !node.fQualifiers.empty()) {
    push(node.fQualifiers, entry.fPath + '/', "?");
  }
}

const XMP_Node* XMPIterator::Find(const Entry& entry) {
  if (!entry.fIsSchema) return fMeta.FindNode(fSchema, entry.fPath);
  // Entries below a schema hold no URI, so the schema visited last is remembered here for their
  // lookups.
  fSchema = entry.fPath;
  return fMeta.Tree().Child(fSchema);
}

std::optional<XMP_IteratedNode> XMPIterator::Next() {
  while (!fStack.empty()) {
    if (fStack.back().empty()) {
      fStack.pop_back();
      continue;
    }
    const Entry entry = std::move(fStack.back().back());
    fStack.back().pop_back();
    const XMP_Node* node = Find(entry);
    if (!node) continue;

    const bool passOver = (fOptions & IterLeavesOnly) && (entry.fIsSchema || !node->fChildren.empty());
    // Noted before Expand, so that Skip can cut off just what Expand adds for this node.
    fReportedDepth = fStack.size();
    // A node that is passed over still has its children pushed, but not its own qualifiers.
    if (!(fOptions & IterChildrenOnly)) Expand(entry, *node, !passOver);
    if (passOver) continue;

    if (entry.fIsSchema) return XMP_IteratedNode{fSchema, {}, {}, OptSchema};
    if (!(fOptions & IterLeafNamesOnly)) return XMP_IteratedNode{fSchema, entry.fPath, node->fValue, node->fOptions};
    return XMP_IteratedNode{std::string(NodeNamespaceURI(*node)), entry.fPath.substr(entry.fLeafOffset), node->fValue,
                            node->fOptions};
  }
  return std::nullopt;
}

void XMPIterator::Skip(XMP_Skip what) {
  if (fStack.empty() || fReportedDepth == 0) return;
  fStack.resize(fReportedDepth);
  // For a qualifier these are the remaining qualifiers only, as the children of its owner lie on
  // another level.
  if (what == XMP_Skip::kRemainingSiblings) fStack.back().clear();
}
