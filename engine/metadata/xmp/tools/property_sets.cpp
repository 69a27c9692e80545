/*
 * Merges, filters and removes properties of whole metadata trees, with one test deciding which
 * properties count as internal. That test looks up the schema prefix in a table and then the name
 * among the schema's exceptions. Merging walks the source schema by schema and leaves the source
 * unchanged; three flags decide whether values are replaced, united or deleted. Template merging
 * first clears and then merges, in that order, and plain removal shares the clearing step. Schemas
 * left without properties are dropped at the end of each operation.
 */
#include "metadata/xmp/tools/property_sets.h"

#include <algorithm>
#include <span>

#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/path.h"

namespace {

/// A schema's properties are all internal, or all external, but for the exceptions.
struct InternalSchema {
  // Includes the colon, as it is compared with what PrefixOf() returns.
  std::string_view fPrefix;
  bool fIsInternal;
  // Names without the prefix, compared case by case: "Format" is listed for "xmp:" but "format"
  // for "dc:". Empty for schemas without exceptions.
  std::span<const std::string_view> fExceptions;
};

constexpr std::string_view kInternalDC[] = {"format", "language"};
constexpr std::string_view kInternalXMP[] = {"BaseURL", "CreatorTool",  "Format",
                                             "Locale",  "MetadataDate", "ModifyDate"};
constexpr std::string_view kInternalPDF[] = {"BaseURL", "Creator", "ModDate", "PDFVersion", "Producer"};
constexpr std::string_view kInternalMarlette[] = {"ICCProfile", "TextLayers"};
constexpr std::string_view kInternalBext[] = {"version"};
constexpr std::string_view kExternalTIFF[] = {"ImageDescription", "Artist", "Copyright"};
constexpr std::string_view kExternalEXIF[] = {"UserComment"};
constexpr std::string_view kExternalScript[] = {"action", "character", "dialog", "sceneSetting", "sceneTimeOfDay"};
// clang-format off
constexpr std::string_view kExternalDM[] = {
    "album", "altTapeName", "altTimecode", "artist", "cameraAngle", "cameraLabel", "cameraModel", "cameraMove",
    "client", "comment", "composer", "director", "directorPhotography", "engineer", "genre", "good", "instrument",
    "logComment", "projectName", "releaseDate", "scene", "shotDate", "shotDay", "shotLocation", "shotName",
    "shotNumber", "shotSize", "speakerPlacement", "takeNumber", "tapeName", "trackNumber", "videoAlphaMode",
    "videoAlphaPremultipleColor"};
// clang-format on

constexpr InternalSchema kInternalSchemas[] = {
    {"dc:", false, kInternalDC},
    {"xmp:", false, kInternalXMP},
    {"pdf:", false, kInternalPDF},
    {"marlette:", false, kInternalMarlette},
    {"bext:", false, kInternalBext},
    {"tiff:", true, kExternalTIFF},
    {"exif:", true, kExternalEXIF},
    {"xmpDM:", true, kExternalDM},
    {"xmpScript:", true, kExternalScript},
    {"aux:", true},
    {"zvs:", true},
    {"bmsp:", true},
    {"xmpMM:", true},
    {"xmpT:", true},
    {"xmpTPg:", true},
    {"xmpG:", true},
    {"xmpGImg:", true},
    {"stFnt:", true},
};

bool IsAdmitted(std::string_view name, bool includeInternal) {
  // The name has to be qualified, because a name without a listed prefix counts as external and
  // passes.
  return includeInternal || !XMPUtils::PropertyIsInternal(name);
}

/// Arrays match whatever the order and number of their items.
bool SubtreeValuesMatch(const XMP_Node& left, const XMP_Node& right) {
  // The language is part of the value, so equal texts in two languages do not match.
  if (left.IsSimple()) return right.IsSimple() && left.fValue == right.fValue && left.Language() == right.Language();
  if (left.Has(OptStruct) && left.fChildren.size() != right.fChildren.size()) return false;
  // The search goes one way: each child of `left` needs a partner in `right`. For structs the
  // equal field counts checked above close the gap; for arrays, [a] matches [a, b] but not the
  // reverse.
  return std::ranges::all_of(left.fChildren, [&](const auto& wanted) {
    return std::ranges::any_of(right.fChildren, [&](const auto& child) {
      return child->fName == wanted->fName && SubtreeValuesMatch(*wanted, *child);
    });
  });
}

struct TreeMerger {
  void MergeSchemas(const XMP_Node& sourceRoot, XMP_Node& root, bool includeInternal) const {
    for (const auto& sourceSchema : sourceRoot.fChildren) {
      // The schema is made before it is known whether any property passes the filter, hence the
      // drop after the loop.
      XMP_Node& schema = EnsureSchemaNode(root, sourceSchema->fName);
      for (const auto& property : sourceSchema->fChildren) {
        if (IsAdmitted(property->fName, includeInternal)) MergeSubtree(*property, schema);
      }
      DropEmptySchema(schema);
    }
  }

  // The order of the cases matters. An empty source can only delete, a missing target is always
  // filled, and only then do the flags choose between replacing and uniting. What fits no case,
  // such as an array meeting a struct while uniting, leaves the target as it is.
  void MergeSubtree(const XMP_Node& source, XMP_Node& parent) const {
    XMP_Node* target = parent.Child(source.fName);
    if (source.IsEmpty()) {
      if (fDeleteEmpty && target) target->Detach();
    } else if (!target) {
      CloneNodeSubtree(source, parent, XMP_Empties::kSkip);
    } else if (fReplace && (!fMergeCompound || source.IsSimple())) {
      target->Clear(source.fOptions);
      target->fValue = source.fValue;
      CloneNodeChildren(source, *target, XMP_Empties::kSkip);
      // Empty members are skipped in the copy, so nothing may be left of a source that had only
      // such members.
      if (target->IsEmpty()) target->Detach();
    } else if (!source.IsSimple() && ((source.fOptions ^ target->fOptions) & OptCompositeMask) == 0) {
      for (const auto& child : source.fChildren) MergeMember(*child, *target);
      if (fDeleteEmpty && target->IsEmpty()) target->Detach();
    }
  }

  void MergeMember(const XMP_Node& member, XMP_Node& target) const {
    if (target.Has(OptStruct)) return MergeSubtree(member, target);
    // Has to come before the comparison by value: a language alternative holds one text per
    // language, and matching by value would add a second one for the same language.
    if (target.Has(OptAltText)) return MergeLanguageItem(member, target);
    const auto matches = [&](const auto& item) { return SubtreeValuesMatch(member, *item); };
    // Uniting [a, b] with [b, c] gives [a, b, c]; a member that has an equal is not added again.
    if (std::ranges::none_of(target.fChildren, matches)) CloneNodeSubtree(member, target, XMP_Empties::kSkip);
  }

  void MergeLanguageItem(const XMP_Node& item, XMP_Node& array) const {
    const auto language = item.Language();
    // Without a language there is no key to find the counterpart by.
    if (!language) return;
    XMP_Node* existing = array.ItemInLanguage(*language);
    if (item.fValue.empty()) {
      if (fDeleteEmpty && existing) existing->Detach();
    } else if (!existing) {
      XMP_Node* added = CloneNodeSubtree(item, array, XMP_Empties::kSkip);
      // The default language belongs at the front of a language alternative, so the new item is
      // taken out and put in first place.
      if (language == kXMP_DefaultLanguage) array.InsertChild(0, added->Detach());
    } else if (fReplace) {
      existing->fValue = item.fValue;
    }
  }

  // Arrays and structs are united member by member even when `fReplace` is set.
  bool fMergeCompound;
  bool fReplace;
  bool fDeleteEmpty;
};

/// Spares the properties that `spared` has too.
void RemoveSchemaProperties(XMP_Node& schema, bool includeInternal, const XMP_Node* spared = nullptr) {
  std::erase_if(schema.fChildren, [&](const auto& property) {
    // Only the name counts for sparing, not the value. The schema node itself stays, even if
    // empty, so that callers can loop over the schemas meanwhile and drop the empty ones
    // afterwards.
    return IsAdmitted(property->fName, includeInternal) && !(spared && spared->Child(property->fName));
  });
}

void RemoveAliasedProperties(XMPMeta& meta, std::string_view schema, bool includeInternal) {
  const auto prefix = RegisteredNamespaces().PrefixForURI(schema);
  for (const auto& [name, actual] : StandardAliases().All()) {
    // The filter judges the actual property, not the alias, since the actual one is what gets
    // deleted.
    if (PrefixOf(name) == prefix && IsAdmitted(actual.fName, includeInternal)) meta.DeleteProperty(schema, name);
  }
}

}  // namespace

namespace XMPUtils {

bool PropertyIsInternal(std::string_view name) {
  const auto schema = std::ranges::find(kInternalSchemas, PrefixOf(name), &InternalSchema::fPrefix);
  if (schema == std::end(kInternalSchemas)) return false;
  name.remove_prefix(schema->fPrefix.size());
  // For "dc:format", `fIsInternal` is false and the name is an exception, so false equals false
  // and it is internal. For "tiff:Artist", true meets false and it is external.
  return schema->fIsInternal == (std::ranges::count(schema->fExceptions, name) == 0);
}

void MergeProperties(const XMPMeta& source, XMPMeta& destination, const MergeOptions& options) {
  // Without replacing, existing simple values stay and compounds are united; with it, compounds
  // are exchanged whole.
  const TreeMerger merger{
      .fMergeCompound = !options.fReplace, .fReplace = options.fReplace, .fDeleteEmpty = options.fDeleteEmpty};
  merger.MergeSchemas(source.Tree(), destination.Tree(), options.fIncludeInternal);
}

void MergeTemplate(XMPMeta& working, const XMPMeta& templateMeta, const TemplateOptions& options) {
  if (options.fClearUnnamed) {
    for (const auto& schema : working.Tree().fChildren) {
      // A schema that the template lacks has nothing to spare and loses all its admitted
      // properties.
      RemoveSchemaProperties(*schema, options.fIncludeInternal, templateMeta.Tree().Child(schema->fName));
    }
    DropEmptySchemas(working.Tree());
  }
  // Under `fClearUnnamed` an empty template property only names what to keep: the working title
  // survives an empty title in the template. Deleting empties as well would undo that.
  const TreeMerger merger{.fMergeCompound = options.fAdd,
                          .fReplace = options.fReplace || options.fReplaceAndDeleteEmpty,
                          .fDeleteEmpty = options.fReplaceAndDeleteEmpty && !options.fClearUnnamed};
  // A merge without these flags would still add missing properties, so clearing alone must not
  // reach it.
  if (merger.fReplace || options.fAdd) {
    merger.MergeSchemas(templateMeta.Tree(), working.Tree(), options.fIncludeInternal);
  }
}

void RemoveProperties(XMPMeta& meta, std::string_view schema, std::string_view path, const RemoveOptions& options) {
  if (!path.empty()) {
    if (schema.empty()) ThrowXMP(XMP_ErrorId::kBadParameter, "Property name requires schema namespace");
    // A path into a struct or array is judged by its top-level property. A refused internal
    // property is left without an error.
    if (IsAdmitted(ParseXPath(schema, path).RootName(), options.fIncludeInternal)) meta.DeleteProperty(schema, path);
    return;
  }
  for (const auto& node : meta.Tree().fChildren) {
    if (schema.empty() || node->fName == schema) RemoveSchemaProperties(*node, options.fIncludeInternal);
  }
  DropEmptySchemas(meta.Tree());
  if (options.fIncludeAliases) RemoveAliasedProperties(meta, schema, options.fIncludeInternal);
}

}  // namespace XMPUtils
