#pragma once

#include <optional>

#include "edit/bar/edit_history.h"
#include "edit/bridge/engine_queue.h"
#include "edit/edit_types.h"
#include "edit/picture/picture_view.h"
#include "edit/picture/status.h"

namespace Kiravo {

class RailTool;

/// What a tool may use of the editor around it: the engine's queue, the objects of the page that it changes (the
/// picture's view, the status and the undo history) and what joins them, such as an edit that is rendered. The edit
/// page's view model is one; a test gives its own.
class ToolContext {
 public:
  virtual ~ToolContext() = default;

  virtual EngineQueue& Queue() = 0;
  /// Where the picture lies in the holder, how it is turned and zoomed, and what shows of it.
  virtual PictureView* Picture() const = 0;
  /// Whether the page is busy, what it says over the picture, and whether its controls take input.
  virtual EditStatus* Status() const = 0;
  /// The undo history, and the undo steps of the open tool.
  virtual EditHistory* History() const = 0;

  /// Asks for a render that is sharp on this screen, of the whole picture or of what the crop keeps. Never waits; also
  /// brings undo, redo and auto fix up to date.
  virtual void RenderFitToScreen(bool onlyCropArea) = 0;
  /// The same as a job, for a change that must be rendered before the jobs after it run.
  virtual EngineQueue::Job RenderJob(bool onlyCropArea) = 0;
  virtual bool HasPicture() const = 0;

  /// Queues a change, behind the undo entry if one is pending, and a render. Changes of one `subject` may be skipped
  /// in favour of the newest.
  virtual void ApplyEdit(EngineQueue::Job change, std::optional<int> subject = {}) = 0;
  /// Takes back every step that was made since the open tool was chosen, and no other.
  virtual void UndoOpenTool() = 0;
  /// Brings the picture and the open tool in line with the engine. The next change will begin an undo step.
  virtual void RefreshAfterHistoryChange() = 0;
  /// Goes back to the edited picture, and answers whether the original was showing.
  virtual bool LeaveOriginalView() = 0;

  /// Makes `tool`, whose id is `id`, the open one and shows its panel alone. Its first change will begin an undo step.
  virtual void OpenEditPanel(EditTool::Id id, RailTool& tool) = 0;
  /// The tool whose panel shows; `EditTool::None` shows the overview of the tools.
  virtual EditTool::Id OpenTool() const = 0;
  /// Hides every panel and overlay, and closes the open tool; no tool is open then.
  virtual void CollapsedState() = 0;
};

/// A tool of the rail, which the page opens when its button is clicked.
class RailTool {
 public:
  virtual ~RailTool() = default;

  /// Shows its panel alone, and what the panel shows of the picture.
  virtual void Open() = 0;
  /// Hides what it shows beside its panel; the panels are hidden then.
  virtual void Close() {}
};

}  // namespace Kiravo
