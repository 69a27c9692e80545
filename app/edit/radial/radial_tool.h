#pragma once

#include "edit/radial/radial_state.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The radial blur's control on the picture, kept in step with the engine's blur.
class RadialTool {
 public:
  explicit RadialTool(ToolContext& context) : fContext(context) {}

  RadialState& State() { return fState; }

  /// Shows or hides the control. Shown, it finds the engine's blur, or makes one in the middle.
  void ShowControl(bool shown);
  /// An undo, a redo or an auto fix may have moved the blur.
  void FollowHistory();
  /// The picture has been laid out anew: the control goes where the blur is.
  void FollowLayout();

  /// Moves only the control; `shift` is measured from the start of the drag.
  void MoveHandle(RadialHandle handle, QPointF shift);
  /// Puts the blur where the control is.
  void PlaceBlur();
  /// Takes the blur's strength off, and gives it back.
  void Switch(bool on);
  void ToggleInvert();

 private:
  CircularGradient GradientOf(const RadialBlurHandleState& handles);

  ToolContext& fContext;
  RadialState fState;
};

}  // namespace Kiravo
