#pragma once

#include <string_view>

class XMPMeta;

/// Operations on whole sets of properties. Unless told otherwise they leave the internal ones alone: those that a
/// program derives itself, such as capture data and develop settings, as against the descriptions that people edit.
namespace XMPUtils {

bool PropertyIsInternal(std::string_view qualifiedName);

struct MergeOptions {
  bool fIncludeInternal = false;
  bool fReplace = false;      ///< Otherwise values that exist stay, and arrays and structs are united.
  bool fDeleteEmpty = false;  ///< An empty source value deletes its counterpart.
};
void MergeProperties(const XMPMeta& source, XMPMeta& destination, const MergeOptions& options);

struct TemplateOptions {
  bool fIncludeInternal = false;
  bool fReplace = false;
  bool fReplaceAndDeleteEmpty = false;  ///< Deletes nothing together with fClearUnnamed.
  bool fAdd = false;                    ///< Arrays and structs are united rather than replaced.
  bool fClearUnnamed = false;           ///< First deletes the properties that the template does not have.
};
void MergeTemplate(XMPMeta& working, const XMPMeta& templateMeta, const TemplateOptions& options);

struct RemoveOptions {
  bool fIncludeInternal = false;
  bool fIncludeAliases = false;  ///< Also the actual properties of the schema's aliases.
};
/// Without a path removes the whole schema, and without a schema everything.
void RemoveProperties(XMPMeta& meta, std::string_view schema, std::string_view path, const RemoveOptions& options);

}  // namespace XMPUtils
