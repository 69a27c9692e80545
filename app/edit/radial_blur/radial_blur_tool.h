#pragma once

#include "edit/radial_blur/radial_blur_state.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The radial blur's control on the picture, kept in step with the engine's blur. Its overlay calls it and reads its
/// state.
class RadialBlurTool : public Kiravo::RadialBlurState {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("RadialBlurTool is made by the edit page's view model")

 public:
  explicit RadialBlurTool(ToolContext& context) : fContext(context) {}

  /// Shows or hides the control. Shown, it finds the engine's blur, or makes one in the middle.
  void ShowControl(bool shown);
  /// An undo, a redo or an auto fix may have moved the blur.
  void FollowHistory();
  /// The picture has been laid out anew: the control goes where the blur is.
  void FollowLayout();
  /// Shows for a moment the ellipse that stands for a vignette's midpoint, 0 to 100, over the picture as it is shown.
  void UpdateVignetteMidPointCircle(double vignetteMidPointValue);

  /// A drag of a part of the control; `shift` is measured from its start. The engine hears of it at the end, and
  /// while the whole control is moved the blur is taken off, so that the user sees what its sharp middle is moved
  /// onto.
  Q_INVOKABLE void DragStarted(Kiravo::BlurHandle::Id part);
  Q_INVOKABLE void Drag(Kiravo::BlurHandle::Id part, QPointF shift);
  Q_INVOKABLE void DragCompleted(Kiravo::BlurHandle::Id part);
  /// Blurs the middle in place of the rest, or the other way again.
  Q_INVOKABLE void ToggleInvert();

  /// Moves only the control; `shift` is measured from `handlesAtDragStart`. A shift past a limit changes nothing.
  void MoveHandle(BlurHandle::Id handle, QPointF shift);
  /// Puts the blur where the control is.
  void PlaceBlur();
  /// Takes the blur's strength off, and gives it back.
  void Switch(bool on);

 private:
  CircularGradient GradientOf(const RadialBlurHandleState& handles);

  ToolContext& fContext;
};

}  // namespace Kiravo
