#pragma once

#include "edit/lists/lists_state.h"
#include "edit/radial_blur/radial_blur_tool.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The adjust tool: a list of adjustments, and one or two sliders for the chosen one; for the radial blur, its control
/// over the picture. Its panel calls it and reads the list and the sliders in the lists' state.
class AdjustTool : public QObject, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("AdjustTool is made by the edit page's view model")
  Q_PROPERTY(Kiravo::ListsState* Lists READ Lists CONSTANT)
  Q_PROPERTY(Kiravo::RadialBlurTool* RadialBlur READ RadialBlur CONSTANT)

 public:
  /// `lists` is shared with the other tools of lists.
  AdjustTool(ToolContext& context, ListsState& lists, RadialBlurTool& radialBlur)
      : fContext(context), fState(lists), fRadialBlur(radialBlur) {}

  ListsState* Lists() const { return &fState; }
  RadialBlurTool* RadialBlur() const { return &fRadialBlur; }

  void Open() override;
  /// Hides the sliders and the radial blur's control.
  void Close() override;
  /// Brings the list and the sliders in line with the engine, while the tool is open.
  void Refresh();
  /// Makes `item`, one of the list's, the adjustment that the sliders change.
  void Choose(const ThumbListItemData& item);

  /// The user has moved a slider to `value`, in the units that it shows.
  Q_INVOKABLE void MoveFirstSlider(double value);
  Q_INVOKABLE void MoveSecondSlider(double value);

 private:
  void Move(AdjustmentSlider slider, double value);
  void SetUpSliders();
  bool IsOpen() const { return fContext.OpenTool() == EditTool::Adjust; }

  ToolContext& fContext;
  ListsState& fState;
  RadialBlurTool& fRadialBlur;
};

}  // namespace Kiravo
