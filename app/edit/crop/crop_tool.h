#pragma once

#include "edit/bridge/edit_snapshot.h"
#include "edit/crop/crop_state.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The crop tool: its box, straightening, turns and ratios. Every command and gesture leaves the engine's crop up to
/// date.
class CropTool {
 public:
  explicit CropTool(ToolContext& context) : fContext(context) {}

  CropState& State() { return fState; }

  void Open();
  void Commit();
  void Cancel();
  /// Back to the whole picture, upright and of any shape.
  void Reset();
  void Rotate(bool clockwise);
  void Flip(bool vertical);
  void SelectAspectRatio(int index);
  void Straighten(double angle);
  /// Takes the frame off for the length of a gesture, and puts it back.
  void AddOrRemoveBorders(bool add);
  /// Arranges the tool for a holder of another size.
  void FollowHolder();

  /// Each `shift` is measured from the start of the drag; the engine hears of it at the end.
  void DragStarted();
  void DragHandles(Qt::Edges edges, QPointF shift);
  void DragBox(QPointF shift);
  void DragCompleted();

  /// A render has arrived while the box is shown: the first lays the tool out.
  void FollowRender(const EditSnapshot& snapshot);
  /// An undo, a redo or an auto fix has changed the crop behind the tool's back.
  void FollowHistory();
  /// The box has been shown or hidden: what the tool knew of the picture no longer holds.
  void Forget();

 private:
  /// Has the engine make a change, and arranges the tool for the outcome.
  void ChangeInEngine(EngineQueue::Job change);
  void Arrange(const EditSnapshot& snapshot);
  void ShowBox();
  void HandOver(bool render);

  ToolContext& fContext;
  CropState fState;
};

}  // namespace Kiravo
