/*
 * Writes a property tree as indented text and marks places where the tree breaks its own rules
 * with ** notes. DumpObject runs a TreeDumper over the root, which writes the schemas and goes
 * down through DumpNode, where a node gives its own line, then its qualifiers, then its children.
 * All text passes through Write, so that a false from the output callback silences the rest of the
 * dump.
 */
#include <array>

#include "foundation/text/numbers.h"
#include "metadata/xmp/model/meta.h"

namespace {

/// From bit 0 up; a bit without a label is shown by its number.
constexpr std::array<std::string_view, 32> kOptionLabels = {
    "",         "URI",        "",           "",      "hasQual",   "isQual",    "hasLang",  "hasType",
    "isStruct", "isArray",    "isOrdered",  "isAlt", "isLangAlt", "isCompact", "-BEFORE-", "-AFTER-",
    "isAlias",  "hasAliases", "isInternal", "",      "isStable",  "isDerived", "isStale",  "",
    "",         "",           "",           "",      "-COMMAS-",  "",          "",         "schema"};

constexpr std::string_view kIndent = "   ";

std::string OptionsText(XMP_Options options) {
  std::string text = "  (0x" + FormatHex(options) + (options ? " :" : "");
  // High bits come first: options with bits 9 and 10 set are listed as isOrdered isArray, and bit
  // 0, having no label, as ?0.
  for (int bit = 31; bit >= 0; --bit) {
    if (!(options >> bit & 1)) continue;
    text += ' ';
    text += kOptionLabels[bit].empty() ? '?' + std::to_string(bit) : std::string(kOptionLabels[bit]);
  }
  return text + ')';
}

/// Runs of bytes that would not show are written like <C3 A9>.
std::string EscapedText(std::string_view text) {
  std::string escaped;
  bool inRun = false;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative.
    const auto byte = static_cast<uint8_t>(c);
    const bool shows = byte == '\t' || byte == '\n' || (byte >= 0x20 && byte < 0x80);
    if (shows) {
      escaped.append(inRun ? ">" : "").push_back(c);
    } else {
      escaped.append(inRun ? " " : "<").append(FormatHex(byte, 2));
    }
    inRun = !shows;
  }
  // A run that reaches the end of the text still needs its closing bracket.
  return inRun ? escaped + '>' : escaped;
}

class TreeDumper {
 public:
  // Keeps a reference, so the function must outlive the dumper.
  explicit TreeDumper(const std::function<bool(std::string_view)>& output) : fOutput(output) {}

  void DumpRoot(const XMP_Node& root) {
    Write("Dumping XMPMeta object \"" + EscapedText(root.fName) + '"' + OptionsText(root.fOptions) + '\n');
    WriteIf(!root.fValue.empty(), "** bad root value **  \"" + EscapedText(root.fValue) + "\"\n");
    DumpStrayQualifiers(root, "** bad root qualifiers **\n");
    for (const auto& schema : root.fChildren) {
      Write('\n' + std::string(kIndent) + EscapedText(schema->fValue) + "  " + EscapedText(schema->fName) +
            OptionsText(schema->fOptions) + '\n');
      WriteIf(!schema->Has(OptSchema), "** bad schema options **\n");
      DumpStrayQualifiers(*schema, "** bad schema qualifiers **\n");
      for (const auto& property : schema->fChildren) DumpNode(*property, 2);
    }
  }

 private:
  // Once the callback has answered false it is not called again, as the || stops at fStopped.
  void Write(std::string_view text) { fStopped = fStopped || !fOutput(text); }
  void WriteIf(bool condition, std::string_view text) {
    if (condition) Write(text);
  }

  void DumpStrayQualifiers(const XMP_Node& node, std::string_view complaint) {
    WriteIf(!node.fQualifiers.empty(), complaint);
    for (const auto& qualifier : node.fQualifiers) DumpNode(*qualifier, 3);
  }

  // An itemNumber of 0 means that the node is not an array item and goes by its name.
  void DumpLine(const XMP_Node& node, int depth, size_t itemNumber) {
    for (int i = 0; i < depth; ++i) Write(kIndent);
    Write(itemNumber ? '[' + std::to_string(itemNumber) + ']'
                     : (node.Has(OptQualifier) ? "? " : "") + EscapedText(node.fName));
    WriteIf(node.IsSimple(), " = \"" + EscapedText(node.fValue) + '"');
    WriteIf(node.fOptions != 0, OptionsText(node.fOptions));
    WriteIf(node.Has(OptHasLanguage) && !node.Language(), "  ** bad lang flag **");
    // An array form flag is only right together with OptArray and without OptStruct.
    WriteIf(node.Has(OptArrayFormMask) && (node.Has(OptStruct) || !node.Has(OptArray)), "  ** bad comp flags **");
    WriteIf(node.IsSimple() && !node.fChildren.empty(), "  ** bad children **");
    Write("\n");
  }

  void DumpNode(const XMP_Node& node, int depth, size_t itemNumber = 0) {
    if (fStopped) return;
    DumpLine(node, depth, itemNumber);
    for (const auto& qualifier : node.fQualifiers) {
      // A language qualifier has to come first and be announced by OptHasLanguage on its owner.
      const bool mayBeLanguage = qualifier == node.fQualifiers.front() && node.Has(OptHasLanguage);
      // These notes are written before the line of the node they concern, hence the arrows.
      WriteIf(qualifier->fParent != &node, "** bad parent link => ");
      WriteIf(qualifier->fName == kXMP_ArrayItemName, "** bad qual name => ");
      WriteIf(!qualifier->Has(OptQualifier), "** bad qual flag => ");
      WriteIf(qualifier->fName == kXMP_LanguageName && !mayBeLanguage, "** bad lang qual => ");
      // One level deeper than the children, which get depth + 1.
      DumpNode(*qualifier, depth + 2);
    }
    const bool isArray = node.Has(OptArray);
    size_t number = 0;
    for (const auto& child : node.fChildren) {
      WriteIf(child->fParent != &node, "** bad parent link => ");
      WriteIf(child->Has(OptQualifier), "** bad qual flag => ");
      // Catches both an array item with a field's name and a field with the name kept for array
      // items.
      WriteIf(isArray != (child->fName == kXMP_ArrayItemName),
              isArray ? "** bad item name => " : "** bad field name => ");
      DumpNode(*child, depth + 1, isArray ? ++number : 0);
    }
  }

  const std::function<bool(std::string_view)>& fOutput;
  bool fStopped = false;
};

}  // namespace

void XMPMeta::DumpObject(const std::function<bool(std::string_view)>& output) const {
  TreeDumper(output).DumpRoot(fTree);
}
