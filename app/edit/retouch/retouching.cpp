// The tools that repair the picture where it is tapped: red eye and heal.

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/retouch/retouch_state.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

void RetouchState::Reset() {
  SetBlemishRemovalBrushSizeValue(kFirstBrushSize);
  SetIsPetEyeMode(false);
}

ConnectionTable EditPage::RetouchConnections() {
  return {
      Wire<Button>(EditConnection::CommitRetouch).On("clicked", &EditPage::CommitRetouchButton_Click),
      Wire<Button>(EditConnection::ResetRetouch).On("clicked", &EditPage::ResetRetouchButton_Click),
      Wire<CustomSlider>(EditConnection::BrushSize)
          .On("moved", &EditPage::BlemishRemovalBrushSlider_ValueChanged)
          .On("manipulationCompleted", &EditPage::BlemishRemovalBrushSlider_ManipulationCompleted),
      Wire<Button>(EditConnection::PeopleEye).On("clicked", &EditPage::PeopleEyeClicked),
      Wire<Button>(EditConnection::PetEye).On("clicked", &EditPage::PetEyeClicked),
      Wire<Panel>(EditConnection::RetouchOverlay)
          .On("tapped", &EditPage::RedEyeOverlay_Tap)
          .On("entered", &EditPage::ImagePointerEntered),
  };
}

Task<> EditPage::RedEyeButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::RedEye);
  if (switched) fViewModel.EyeCommand.Execute();
}

Task<> EditPage::HealButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Heal);
  if (!switched) co_return;
  fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(false);
  fViewModel.HealCommand.Execute();
}

void EditPage::PeopleEyeClicked() {
  TrackAction("RedEye", "PeopleEyeClicked");
  fViewModel.Retouch()->SetIsPetEyeMode(false);
}

void EditPage::PetEyeClicked() {
  TrackAction("RedEye", "PetEyeClicked");
  fViewModel.Retouch()->SetIsPetEyeMode(true);
}

void EditPage::BlemishRemovalBrushSlider_ValueChanged(Slider sender) {
  fViewModel.Retouch()->SetBlemishRemovalBrushSizeValue(qRound(sender.Value()));
  fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(true);
}

void EditPage::BlemishRemovalBrushSlider_ManipulationCompleted() {
  TrackAction("BlemishRemovalBrushSize", QString::number(fViewModel.Retouch()->BlemishRemovalBrushSizeValue()));
}

void EditPage::ImagePointerEntered() { fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(false); }

void EditPage::RedEyeOverlay_Tap(QPointF place) {
  // A place on the original says nothing of the edited picture, which may be cropped.
  if (fViewModel.LeaveOriginalView()) return;
  const QPointF position = fViewModel.TransformToOriginalImageCoordinates(place);
  if (fViewModel.OpenTool() == EditTool::RedEye) {
    fViewModel.FixRedEyeAt(position, fViewModel.Retouch()->IsPetEyeMode());
  } else {
    fViewModel.FixBlemishRemovalAt(position);
  }
}

void EditPage::CommitRetouchButton_Click() {
  fViewModel.SetImageActivityStatusText({});
  LeaveActiveTool();
}

void EditPage::ResetRetouchButton_Click() {
  fViewModel.UndoOpenTool();
  fViewModel.RefreshAfterHistoryChange();
  CommitRetouchButton_Click();
}

}  // namespace Kiravo
