/*
 * Maintains the identity and history metadata of a document while it is opened, changed and saved.
 * OpenXMP attaches the metadata, MarkPartsChanged gathers what was touched, and RecordSave turns
 * that into new IDs, dates and history events, then resets the notes. A change of format or path
 * marks the document as derived, which gives it a new document ID and a record of the IDs it came
 * from. The application name is shared by the whole process and guarded by a mutex; the rest of
 * the state belongs to the object.
 */
#include "metadata/xmp/tools/doc_ops.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "foundation/text/ascii.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/tools/date_time.h"

namespace {

constexpr std::string_view kInstancePrefix = "xmp.iid:";
constexpr std::string_view kDocumentPrefix = "xmp.did:";

std::mutex gApplicationNameMutex;
std::string gApplicationName;

std::string ApplicationName() {
  // Returns a copy, so the caller's text stays valid if another thread sets a new name after the
  // lock is released.
  const std::lock_guard lock(gApplicationNameMutex);
  return gApplicationName;
}

std::string DocumentIDOf(std::string_view instanceID) {
  // "xmp.iid:ab" becomes "xmp.did:ab"; an ID with another prefix serves as the document ID
  // unchanged.
  return SkipPrefix(instanceID, kInstancePrefix) ? std::string(kDocumentPrefix).append(instanceID)
                                                 : std::string(instanceID);
}

// An empty value means unknown and never counts as a difference.
bool Differs(std::string_view before, std::string_view now) { return !before.empty() && !now.empty() && before != now; }

void CopyIdsToDerivedFrom(XMPMeta& meta) {
  constexpr std::string_view kNames[] = {
      "InstanceID",      "DocumentID", "OriginalDocumentID", "VersionID", "RenditionClass",
      "RenditionParams", "Manager",    "ManagerVariant",     "ManageTo",  "ManageUI"};
  meta.SetProperty(kNamespaceXMPMM, "DerivedFrom", std::nullopt, OptStruct | OptReplace);
  for (const std::string_view name : kNames) {
    if (const auto property = meta.GetProperty(kNamespaceXMPMM, name)) {
      // The structure's fields start in lower case, so "InstanceID" is stored as "instanceID".
      const std::string field = ToLower(name.front()) + std::string(name.substr(1));
      meta.SetStructField(kNamespaceXMPMM, "DerivedFrom", kNamespaceStRef, field, property->fValue);
    }
  }
}

}  // namespace

std::string NormalizePartPath(std::string_view path) {
  const auto isForeign = [](char c) {
    // Bytes with the high bit set pass, which keeps UTF-8 letters outside ASCII.
    return !(c & 0x80) && !IsLetter(c) && !IsDigit(c) && std::string_view("-./:_").find(c) == std::string_view::npos;
  };
  std::string normal = path.starts_with('/') ? std::string(path) : '/' + std::string(path);
  if (const auto foreign = std::ranges::find_if(normal, isForeign); foreign != normal.end()) {
    // An unsupported character widens the path to the enclosing part: "/content/a b/c" is cut to
    // "/content/" and ends up as "/content".
    normal.erase(normal.rfind('/', foreign - normal.begin()) + 1);
  }
  if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

bool PartContains(std::string_view outer, std::string_view inner) {
  // The rest must be empty or start with a slash, so "/content" holds "/content/a" but not
  // "/contents". The root needs its own test because its slash is already the separator.
  return outer == "/" || (SkipPrefix(inner, outer) && (inner.empty() || inner.starts_with('/')));
}

std::string MakeUuidText(std::string_view prefix) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  uint8_t bytes[16];
  if (getentropy(bytes, sizeof bytes) != 0) ThrowXMP(XMP_ErrorId::kSystemFailure, "Failure from UuidCreate");
  std::string text(prefix);
  if (!text.ends_with(':')) text += ':';
  for (size_t i = 0; i < sizeof bytes; ++i) {
    // Hyphens before these bytes give hexadecimal groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  }
  return text;
}

void SetApplicationName(std::string_view name) {
  const std::lock_guard lock(gApplicationNameMutex);
  gApplicationName = name;
}

XMPMeta& XMPDocOps::Meta() const {
  if (!fMeta) ThrowXMP(XMP_ErrorId::kBadObject, "Must call NewXMP or OpenXMP first");
  return *fMeta;
}

XMP_Node* XMPDocOps::History() const {
  XMP_Node* history = Meta().FindNode(kNamespaceXMPMM, "History");
  return history && history->Has(OptArray) ? history : nullptr;
}

void XMPDocOps::OpenXMP(std::shared_ptr<XMPMeta> meta, std::string_view format, std::string_view filePath) {
  if (!meta) ThrowXMP(XMP_ErrorId::kBadParameter, "XMPDocOps object needs non-null XMPMeta");
  // The parts noted as changed and the compaction of the history stay with this object, whatever it opens.
  fMeta = std::move(meta);
  fIsDirty = fIsDerived = false;
  fFormat = format;
  fFilePath = filePath;

  const auto recorded = fMeta->GetProperty(kNamespaceDC, "format");
  // The metadata names another format than the one being opened, so the document was converted
  // elsewhere. Marking it dirty and derived makes the next RecordSave issue a new document ID even
  // if nothing else changes.
  if (!format.empty() && recorded && recorded->fValue != format) {
    fIsDirty = fIsDerived = true;
    AppendHistoryEvent({"converted", "from " + std::string(recorded->fValue) + " to " + fFormat});
  }
}

void XMPDocOps::MarkPartsChanged(XMP_Parts parts) {
  // Called only to throw when nothing is open.
  Meta();
  for (const std::string_view part : parts) {
    const std::string path = NormalizePartPath(part);
    // Keeps the list free of overlaps: after "/content/a", marking "/content" replaces it, and a
    // later "/content/b" adds nothing.
    if (std::ranges::any_of(fChangedParts, [&](const auto& noted) { return PartContains(noted, path); })) continue;
    std::erase_if(fChangedParts, [&](const auto& noted) { return PartContains(path, noted); });
    fChangedParts.push_back(path);
    fContentChanged |= path == "/" || PartContains("/content", path);
    fIsDirty = true;
  }
}

void XMPDocOps::RecordSave(std::string_view format, std::string_view filePath) {
  XMPMeta& meta = Meta();
  // Must run before the test below, since a new format or path alone is reason enough to record
  // the save. Its "derived" event also precedes the "saved" one in the history.
  NoteDerivation(format, filePath);
  fIsDirty |= fIsDerived;
  if (!fIsDirty) return;

  HistoryEvent event{.fAction = "saved",
                     .fInstanceID = MakeUuidText(kInstancePrefix),
                     .fWhen = FormatDateTime(CurrentDateTime()),
                     .fSoftwareAgent = ApplicationName()};
  for (const std::string& part : fChangedParts) event.fChanged += event.fChanged.empty() ? part : ';' + part;

  if (!format.empty()) meta.SetProperty(kNamespaceDC, "format", format, OptReplace);
  meta.SetProperty(kNamespaceXMP, "MetadataDate", event.fWhen, OptReplace);
  if (fContentChanged) meta.SetProperty(kNamespaceXMP, "ModifyDate", event.fWhen, OptReplace);
  // The same instance ID goes into the properties and the event, which ties the history entry to
  // this save.
  UpdateIDs(event.fInstanceID);
  AppendHistoryEvent(event);
  CompactHistory();

  fChangedParts.clear();
  fIsDirty = fIsDerived = fContentChanged = false;
}

void XMPDocOps::NoteDerivation(std::string_view format, std::string_view filePath) {
  std::string parameters;
  // The comparisons need the old format and path, so the members are overwritten only at the end.
  // Empty arguments leave them as they were.
  if (Differs(fFormat, format)) parameters = "converted from " + fFormat + " to " + std::string(format);
  if (Differs(fFilePath, filePath)) parameters.append(parameters.empty() ? "" : ", ").append("saved to new location");
  if (!parameters.empty()) {
    AppendHistoryEvent({"derived", parameters});
    fIsDerived = true;
  }
  if (!format.empty()) fFormat = format;
  if (!filePath.empty()) fFilePath = filePath;
}

void XMPDocOps::UpdateIDs(const std::string& instanceID) {
  XMPMeta& meta = Meta();
  const auto get = [&](std::string_view name) { return meta.GetProperty(kNamespaceXMPMM, name); };
  const auto set = [&](std::string_view name, const std::string& id) {
    meta.SetProperty(kNamespaceXMPMM, name, id, OptReplace);
  };
  const auto fillGaps = [&] {
    if (const auto instance = get("InstanceID"); instance && !get("DocumentID")) {
      set("DocumentID", DocumentIDOf(instance->fValue));
    }
    if (const auto document = get("DocumentID"); document && !get("OriginalDocumentID")) {
      set("OriginalDocumentID", std::string(document->fValue));
    }
  };

  // Completes the old IDs first, so that a derived document can record its source in full. They
  // must be copied before the new ones replace them. The second call serves a document that had no
  // IDs: its document ID and original ID then come from the new instance ID. An original ID that
  // already exists is kept, even across a derivation.
  fillGaps();
  if (fIsDerived) {
    CopyIdsToDerivedFrom(meta);
    set("DocumentID", DocumentIDOf(instanceID));
  }
  set("InstanceID", instanceID);
  fillGaps();
}

void XMPDocOps::AppendHistoryEvent(const HistoryEvent& event) {
  XMPMeta& meta = Meta();
  // A History that is not an array cannot take items, so it is deleted and the append starts a new
  // one.
  if (!History()) meta.DeleteProperty(kNamespaceXMPMM, "History");
  meta.AppendArrayItem(kNamespaceXMPMM, "History", OptOrdered, std::nullopt, OptStruct);
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"action", event.fAction}, {"parameters", event.fParameters},       {"instanceID", event.fInstanceID},
      {"when", event.fWhen},     {"softwareAgent", event.fSoftwareAgent}, {"changed", event.fChanged}};
  for (const auto& [name, value] : fields) {
    // Fields that the event leaves empty are not written at all.
    if (!value.empty()) meta.SetStructField(kNamespaceXMPMM, "History[last()]", kNamespaceStEvt, name, value);
  }
}
