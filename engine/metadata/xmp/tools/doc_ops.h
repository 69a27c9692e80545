#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class XMPMeta;
class XMP_Node;

/// Parts of a document are named like paths: "/" is all of it, "/content" and "/metadata" are the main ones.
using XMP_Parts = std::span<const std::string_view>;

std::string NormalizePartPath(std::string_view path);
/// Whether one of the parts lies in, or holds, one of those in a list separated by semicolons.
bool PartsOverlap(XMP_Parts parts, std::string_view changed);
/// Both paths are normalised.
bool PartContains(std::string_view outer, std::string_view inner);

/// The prefix, a colon and a random GUID.
std::string MakeUuidText(std::string_view prefix);

/// Names the software agent in the history events of the whole process.
void SetApplicationName(std::string_view name);

/// Keeps a document's IDs, dates and xmpMM:History in step with what happens to it.
class XMPDocOps {
 public:
  /// Must come before anything else, and may come again: what was noted as changed is kept, but no longer counts as
  /// something to record by itself. The MIME type and the path may be empty.
  void OpenXMP(std::shared_ptr<XMPMeta> meta, std::string_view format, std::string_view filePath);
  /// Throws while nothing is open.
  XMPMeta& Meta() const;

  void MarkPartsChanged(XMP_Parts parts);
  /// Does nothing when nothing has changed. Another format or path makes the result a new, derived document.
  void RecordSave(std::string_view format, std::string_view filePath);

  /// Nothing when the history cannot tell.
  std::optional<bool> PartsChangedSince(std::string_view instanceID, XMP_Parts parts) const;
  /// The ID of the instance since which the parts are known to be unchanged.
  std::optional<std::string> LastChangeOfParts(XMP_Parts parts) const;
  /// Keeps only the first and the last of a run of like saves.
  void CompactHistory();

 private:
  struct HistoryEvent {
    std::string_view fAction;
    std::string fParameters;
    std::string fInstanceID;
    std::string fWhen;
    std::string fSoftwareAgent;
    std::string fChanged;
  };

  /// Null unless there is a history and it is an array.
  XMP_Node* History() const;
  void AppendHistoryEvent(const HistoryEvent& event);
  void NoteDerivation(std::string_view format, std::string_view filePath);
  void UpdateIDs(const std::string& instanceID);

  std::shared_ptr<XMPMeta> fMeta;
  std::string fFormat;
  std::string fFilePath;
  std::vector<std::string> fChangedParts;  ///< None of them lies in another.
  bool fIsDirty = false;                   ///< The next save has something to record.
  bool fIsDerived = false;
  bool fContentChanged = false;
  bool fHistoryCompacted = false;
};
