#pragma once

#include "edit/retouch/repair.h"
#include "edit/tool_context.h"
#include "xaml/observable_property.h"

namespace Kiravo {

/// The red eye tool, which repairs the eyes of people, or the bright eyes of pets, where the picture is tapped. Its
/// panel calls it and reads its state.
class RedEyeTool : public Kiravo::ObservableObject, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("RedEyeTool is made by the edit page's view model")

 public:
  explicit RedEyeTool(ToolContext& context) : fContext(context) {}

  /// Taps repair the eyes of pets.
  KIRAVO_PROPERTY(bool, IsPetEyeMode);

  void Open() override;
  /// People's eyes again, for a new visit of the page.
  void Reset() { SetIsPetEyeMode(false); }

  Q_INVOKABLE void ChooseEyes(bool pets);
  /// `place` is in fractions of the picture as it is cropped, before it is turned. While the original shows, a tap
  /// only brings the edited picture back, since it says nothing of where the eyes are in it.
  Q_INVOKABLE void FixAt(QPointF place);
  /// Finds people's red eyes in the whole picture.
  Q_INVOKABLE void FixEverywhere();
  Q_INVOKABLE void Commit();
  Q_INVOKABLE void Cancel();

 private:
  ToolContext& fContext;
  RepairsUnderWay fRepairs;
};

}  // namespace Kiravo
