#pragma once

#include "edit/retouch/repair.h"
#include "edit/tool_context.h"
#include "xaml/observable_property.h"

namespace Kiravo {

/// The heal tool, which repairs a spot where the picture is tapped, with a round brush. Its panel and overlay call it
/// and read its state.
class HealTool : public Kiravo::ObservableObject, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("HealTool is made by the edit page's view model")

 public:
  static constexpr double kFirstBrushSize = 10;

  explicit HealTool(ToolContext& context) : fContext(context) {}

  /// The brush's radius, in units of the fitted picture.
  KIRAVO_PROPERTY(double, BrushSize, kFirstBrushSize);
  /// The brush is shown in the middle of the view, from a change of its size until the pointer is over the picture.
  KIRAVO_PROPERTY(bool, BrushShown);

  void Open() override;
  /// The first brush again, for a new visit of the page.
  void Reset() { SetBrushSize(kFirstBrushSize); }

  /// The brush's slider: each move shows the brush, and the end of the move is reported.
  Q_INVOKABLE void SizeBrush(double size);
  Q_INVOKABLE void BrushSized();
  /// The pointer has come over the picture, where the tap's ring shows the brush.
  Q_INVOKABLE void PointerEntered() { SetBrushShown(false); }
  /// `place` is in fractions of the picture as it is cropped, before it is turned. While the original shows, a tap
  /// only brings the edited picture back, since it says nothing of the spot in it.
  Q_INVOKABLE void FixAt(QPointF place);
  Q_INVOKABLE void Commit();
  Q_INVOKABLE void Cancel();

 private:
  ToolContext& fContext;
  RepairsUnderWay fRepairs;
};

}  // namespace Kiravo
