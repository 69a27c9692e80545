// The tools that repair the picture where it is tapped: red eye and heal.

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/retouch/retouch_state.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

void RetouchState::Reset() { SetBlemishRemovalBrushSizeValue(kFirstBrushSize); }

// Red eye and heal share one overlay and one pair of buttons, so the tap handler has to ask which
// tool is open.
ConnectionTable EditPage::RetouchConnections() {
  return {
      Wire<Button>(EditConnection::CommitRetouch).On("clicked", &EditPage::CommitRetouchButton_Click),
      Wire<Button>(EditConnection::ResetRetouch).On("clicked", &EditPage::ResetRetouchButton_Click),
      Wire<CustomSlider>(EditConnection::BrushSize)
          .On("moved", &EditPage::BlemishRemovalBrushSlider_ValueChanged)
          .On("manipulationCompleted", &EditPage::BlemishRemovalBrushSlider_ManipulationCompleted),
      Wire<Panel>(EditConnection::RetouchOverlay)
          .On("tapped", &EditPage::RedEyeOverlay_Tap)
          .On("entered", &EditPage::ImagePointerEntered),
  };
}

Task<> EditPage::RedEyeButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::RedEye);
  // The switch can be refused, and then the panel must not open.
  if (switched) fViewModel.RedEye()->Open();
}

Task<> EditPage::HealButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Heal);
  if (!switched) co_return;
  // The brush may still be marked as shown from an earlier change of size, so it is hidden before
  // the tool opens.
  fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(false);
  fViewModel.HealCommand.Execute();
}

void EditPage::BlemishRemovalBrushSlider_ValueChanged(Slider sender) {
  // The size is kept whole: 12.6 becomes 13.
  fViewModel.Retouch()->SetBlemishRemovalBrushSizeValue(qRound(sender.Value()));
  fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(true);
}

void EditPage::BlemishRemovalBrushSlider_ManipulationCompleted() {
  // Reported once, when the slider is let go, with the rounded size that was kept.
  TrackAction("BlemishRemovalBrushSize", QString::number(fViewModel.Retouch()->BlemishRemovalBrushSizeValue()));
}

void EditPage::ImagePointerEntered() { fViewModel.Retouch()->SetBlemishRemovalEllipseVisibility(false); }

void EditPage::RedEyeOverlay_Tap(QPointF place) {
  // Red eye gets the place as it was tapped, since its FixAt leaves the original view and converts
  // the place itself; converting here too would do it twice.
  if (fViewModel.OpenTool() == EditTool::RedEye) return fViewModel.RedEye()->FixAt(place);
  // A place on the original says nothing of the edited picture, which may be cropped.
  if (fViewModel.LeaveOriginalView()) return;
  // Heal expects fractions of the whole picture, so its place is converted here.
  fViewModel.FixBlemishRemovalAt(fViewModel.TransformToOriginalImageCoordinates(place));
}

void EditPage::CommitRetouchButton_Click() {
  fViewModel.SetImageActivityStatusText({});
  LeaveActiveTool();
}

void EditPage::ResetRetouchButton_Click() {
  // The repairs are taken back while the tool is still open, because the commit handler called
  // last leaves it.
  fViewModel.UndoOpenTool();
  fViewModel.RefreshAfterHistoryChange();
  CommitRetouchButton_Click();
}

}  // namespace Kiravo
