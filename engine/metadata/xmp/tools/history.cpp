/*
 * Answers questions about a document's past from its list of history events and keeps that list
 * short. The two queries walk from the end of the list, where the latest events stand, towards the
 * creation event, and give no answer as soon as the record has a gap that matters. Both compare
 * the parts asked about with the parts a save lists, through one overlap test. Compaction thins
 * runs of neighbouring saves that list the same changed parts; it empties slots first and erases
 * them afterwards, so no code may read the list between those two steps.
 */
#include <algorithm>
#include <utility>

#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/tools/doc_ops.h"

namespace {

/// From these sizes on, the whole history is compacted and not only its end.
constexpr size_t kLongJPEGHistory = 100;
constexpr size_t kLongHistory = 1000;

constexpr std::string_view kChangedField = "stEvt:changed";

/// Empty when the field is missing.
std::string_view Field(const XMP_Node& event, std::string_view name) {
  // The view points into the node's own text, so it must not outlive the field or a change to it.
  const XMP_Node* field = event.Child(name);
  return field ? std::string_view(field->fValue) : std::string_view();
}

constexpr std::string_view kActionField = "stEvt:action";

std::string_view Action(const XMP_Node& event) { return Field(event, kActionField); }
std::string_view Changed(const XMP_Node& event) { return Field(event, kChangedField); }
std::string_view InstanceID(const XMP_Node& event) { return Field(event, "stEvt:instanceID"); }

/// Items of the history that are no events, which other programs may have written, count for nothing.
bool IsEvent(const XMP_Node& item) { return item.Has(OptStruct) && item.Child(kActionField); }

/// Whether both are saves that changed the same known parts.
bool AreLikeSaves(const XMP_Node& a, const XMP_Node& b) {
  // A save without a list of changed parts is like no other, since nobody knows what it changed.
  // The lists are compared as plain text, so "/a;/b" and "/b;/a" differ.
  return Action(a) == "saved" && Action(b) == "saved" && !Changed(a).empty() && Changed(a) == Changed(b);
}

/// Empties the inner slots of the run of like saves that ends before `end`, and returns where the run starts.
size_t CollapseSaveRun(XMP_Node::List& events, size_t end) {
  // `end` must be at least 1. With like saves in slots 2 to 6 and `end` 7, the start becomes 2 and
  // slots 3 to 5 are emptied: the first and last save of a run survive, and a run of two loses
  // nothing.
  size_t start = end - 1;
  while (start > 0 && AreLikeSaves(*events[start - 1], *events[end - 1])) --start;
  for (size_t i = start + 1; i + 1 < end; ++i) events[i].reset();
  return start;
}

/// Some writers make the field an array, or list other parts beside the whole document.
void FlattenChangedField(XMP_Node& changed) {
  std::string text = changed.fValue;
  if (changed.Has(OptArray)) {
    for (const auto& item : changed.fChildren) {
      // Items "/a" and "/b" become "/a;/b", the same form that a plain field has.
      if (!item->fValue.empty()) text += text.empty() ? item->fValue : ';' + item->fValue;
    }
  }
  changed.DeleteChildren();
  changed.fOptions &= ~OptCompositeMask;
  // The added semicolons let one search find "/" at the start, middle or end: "/a;/" is searched
  // as ";/a;/;" and becomes "/".
  changed.fValue = (';' + text + ';').find(";/;") != text.npos ? "/" : text;
}

}  // namespace

bool PartsOverlap(XMP_Parts parts, std::string_view changed) {
  while (!changed.empty()) {
    const std::string_view piece = changed.substr(0, changed.find(';'));
    // The last piece has no semicolon after it, so the minimum stops the removal from running past
    // the end.
    changed.remove_prefix(std::min(changed.size(), piece.size() + 1));
    if (piece.empty()) continue;
    const std::string listed = NormalizePartPath(piece);
    for (const std::string_view part : parts) {
      const std::string path = NormalizePartPath(part);
      // Containment counts in both directions: a change to a whole touches its parts, and a change
      // to a part touches the whole.
      if (PartContains(listed, path) || PartContains(path, listed)) return true;
    }
  }
  return false;
}

std::optional<bool> XMPDocOps::PartsChangedSince(std::string_view instanceID, XMP_Parts parts) const {
  const XMP_Node* history = History();
  if (parts.empty()) return false;
  if (!history) return std::nullopt;

  // True and false are certain answers; an empty one means that the history cannot tell.
  std::optional<bool> answer = false;
  for (auto item = history->fChildren.rbegin(); item != history->fChildren.rend(); ++item) {
    const XMP_Node& event = **item;
    const std::string_view action = Action(event);
    const bool isInstance = !instanceID.empty() && InstanceID(event) == instanceID;
    // The event that made the instance ends the walk before its own changes are looked at, because
    // the instance already includes them.
    if (isInstance && (action == "saved" || action == "created")) return answer;
    if (action == "created") break;
    if (action == "converted" || (action == "saved" && PartsOverlap(parts, Changed(event)))) return true;
    // The walk goes on after an uncertain event, since an older one may still prove a change. If
    // none does, reaching the instance yields "unknown" instead of false.
    if (action == "copied" || action == "modified" || (action == "saved" && Changed(event).empty())) answer.reset();
  }
  return std::nullopt;
}

std::optional<std::string> XMPDocOps::LastChangeOfParts(XMP_Parts parts) const {
  const XMP_Node* history = History();
  if (parts.empty() || !history) return std::nullopt;

  std::string_view candidate;
  for (auto item = history->fChildren.rbegin(); item != history->fChildren.rend(); ++item) {
    const XMP_Node& event = **item;
    const std::string_view action = Action(event);
    // Such a save may have changed the parts or not, so no older event can settle the matter.
    if (action == "saved" && Changed(event).empty()) break;
    // Other events carry no instance of their own here, so a conversion is credited to the save
    // that followed it. With "converted" and then a save B of other parts, the result is B.
    if (action == "saved" || action == "created") candidate = InstanceID(event);
    const bool endsSearch =
        action == "saved" ? PartsOverlap(parts, Changed(event))
                          : action == "created" || action == "converted" || action == "copied" || action == "modified";
    if (endsSearch) return candidate.empty() ? std::nullopt : std::optional<std::string>(candidate);
  }
  return std::nullopt;
}

void XMPDocOps::CompactHistory() {
  XMP_Node* history = History();
  if (!history) return;
  XMP_Node::List& events = history->fChildren;
  const auto eventCount = [&] {
    return size_t(std::ranges::count_if(events, [](const auto& e) { return IsEvent(*e); }));
  };
  if (eventCount() < 3) return;
  // Items that are no events may follow the last event. With five items and the last event in slot
  // 3, the distance to `rend()` is 4, just the `end` that the collapse expects.
  const auto lastEvent =
      std::ranges::find_if(events.rbegin(), events.rend(), [](const auto& e) { return IsEvent(*e); });
  CollapseSaveRun(events, size_t(events.rend() - lastEvent));
  std::erase(events, nullptr);

  const auto format = Meta().GetProperty(kNamespaceDC, "format");
  const size_t limit = format && format->fValue == "image/jpeg" ? kLongJPEGHistory : kLongHistory;
  // The flag is set even when the count is below the limit, so one object considers the full pass
  // only once; later calls tidy just the end.
  if (std::exchange(fHistoryCompacted, true) || eventCount() < limit) return;
  for (const auto& event : events) {
    if (XMP_Node* changed = event->Child(kChangedField)) FlattenChangedField(*changed);
  }
  // Each run ends where the one after it starts, so the loop never meets a slot that it has
  // emptied.
  for (size_t end = events.size(); end > 0;) end = CollapseSaveRun(events, end);
  std::erase(events, nullptr);
}
