#pragma once

#include <optional>

#include "edit/bridge/edit_snapshot.h"
#include "edit/crop/crop_state.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The crop tool: its box, straightening, turns and ratios. Its panel and overlay call it and read its state; every
/// command and gesture leaves the engine's crop up to date.
class CropTool : public Kiravo::CropState, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("CropTool is made by the edit page's view model")

 public:
  explicit CropTool(ToolContext& context) : fContext(context) {}

  void Open() override;
  /// Closes the tool, keeping what was done in it.
  Q_INVOKABLE void Commit();
  /// Closes the tool and takes back what was done in it.
  Q_INVOKABLE void Cancel();
  /// Back to the whole picture, upright and of any shape.
  Q_INVOKABLE void Reset();
  Q_INVOKABLE void Rotate(bool clockwise);
  Q_INVOKABLE void Flip(bool vertical);
  /// An index of `AspectRatioList`.
  Q_INVOKABLE void SelectAspectRatio(int index);

  /// The straighten slider: the frame is taken off while it is held, and each move turns the box, in degrees read to
  /// a tenth.
  Q_INVOKABLE void StraightenStarted();
  Q_INVOKABLE void Straighten(double angle);
  Q_INVOKABLE void StraightenCompleted();

  /// A drag of the box or of its handles. Each `shift` is measured from the start of the drag; the engine hears of
  /// it at the end. A dragged box follows the pointer, and comes back onto the picture when it is dropped.
  Q_INVOKABLE void DragStarted();
  /// `edges` are those of `Qt::Edges` that the handle grips.
  Q_INVOKABLE void DragHandles(int edges, QPointF shift);
  Q_INVOKABLE void DragBox(QPointF shift);
  Q_INVOKABLE void DragCompleted();

  /// Arranges the tool for a holder of another size.
  void FollowHolder();
  /// A render has arrived while the box is shown: the first lays the tool out.
  void FollowRender(const EditSnapshot& snapshot);
  /// An undo, a redo or an auto fix has changed the crop behind the tool's back.
  void FollowHistory();
  /// The box has been shown or hidden: what the tool knew of the picture no longer holds.
  void Forget();

 private:
  /// Takes the frame off for the length of a gesture, and puts it back.
  void AddOrRemoveBorders(bool add);
  /// Has the engine make a change, and arranges the tool for the outcome.
  void ChangeInEngine(EngineQueue::Job change);
  void Arrange(const EditSnapshot& snapshot);
  void ShowBox();
  void HandOver(bool render);

  ToolContext& fContext;
  /// How far the box has been dragged, while it is.
  std::optional<QPointF> fBoxShift;
};

}  // namespace Kiravo
