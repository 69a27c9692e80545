#pragma once

#include <QPointF>
#include <QSizeF>

#include <chrono>
#include <optional>

#include "edit/bridge/engine_queue.h"
#include "edit/edit_types.h"
#include "edit/picture/picture_view.h"

namespace Kiravo {

/// What a tool may use of the editor around it: the engine's queue, the view of the picture, the render and the undo
/// history. The edit page's view model gives it; a test gives its own.
class ToolContext {
 public:
  virtual ~ToolContext() = default;

  virtual EngineQueue& Queue() = 0;

  /// Where the picture lies in the holder, the room for it on the screen, how it is turned and at what scale it is
  /// shown, and the mapping between the crop and the whole picture.
  virtual const PictureView& View() const = 0;
  /// Fits and centres the picture, as it was last rendered.
  virtual void FitPicture() = 0;
  virtual void ShowTransform(const PictureTransform& transform) = 0;

  /// Asks for a render that is sharp on this screen, of the whole picture or of what the crop keeps. Never waits.
  virtual void Render(bool onlyCropArea) = 0;
  /// The same as a job, for a change that must be rendered before the jobs after it run.
  virtual EngineQueue::Job RenderJob(bool onlyCropArea) = 0;
  virtual bool HasPicture() const = 0;
  /// The guard against overlapping operations. A render ends it, unless a long call of the engine is under way.
  virtual bool IsBusy() const = 0;
  virtual void SetBusy(bool busy) = 0;
  /// Shows a status text over the picture, or hides it if it is empty.
  virtual void ShowStatus(const QString& text) = 0;
  /// Hides the status text after a time, unless another has been shown meanwhile.
  virtual void HideStatusAfter(std::chrono::seconds time) = 0;

  /// Queues a change, behind the undo entry if one is pending, and a render.
  virtual void ApplyEdit(EngineQueue::Job change, std::optional<int> subject = {}) = 0;
  /// Begins an undo step, unless the open tool has done so already.
  virtual void BeginUndoStep() = 0;
  /// The next change will begin an undo step of its own.
  virtual void EndUndoStep() = 0;
  /// The same on the queue, for a change that may come to nothing: these two run there.
  virtual void RecordUndoStep(IImageEditService& engine) = 0;
  virtual void DropUndoStep(IImageEditService& engine) = 0;
  /// Takes back every step that was made since the open tool was chosen, and no other.
  virtual void UndoOpenTool() = 0;
  /// Brings the picture and the open tool in line with the engine. The next change will begin an undo step.
  virtual void RefreshAfterHistoryChange() = 0;
  /// Goes back to the edited picture, and answers whether the original was showing.
  virtual bool LeaveOriginalView() = 0;

  /// Makes `tool` the open one and shows its panel alone.
  virtual void OpenPanel(EditTool::Id tool) = 0;
  virtual EditTool::Id OpenTool() const = 0;
  /// Hides every panel and overlay.
  virtual void ClosePanels() = 0;
};

/// A tool of the rail, which the page opens when its button is clicked.
class RailTool {
 public:
  virtual ~RailTool() = default;

  /// Shows its panel alone, and what the panel shows of the picture.
  virtual void Open() = 0;
};

}  // namespace Kiravo
