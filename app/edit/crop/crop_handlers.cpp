/*
 * Connects the crop tool's controls to the view model. The table pairs each control's signals with
 * handlers of the page, which convert the control's value where needed and pass it on. A press or
 * the start of a drag comes first, then any number of moves, then the end that closes the gesture.
 * The handles and the box share the handlers for start and end and differ only in what a move
 * does.
 */
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {
namespace {

/// The straighten slider is read to a tenth of a degree.
constexpr double kStepsPerDegree = 10;

}  // namespace

ConnectionTable EditPage::CropConnections() {
  return {
      Wire<Button>(EditConnection::CommitCrop).On("clicked", &EditPage::CommitCropButton_Click),
      Wire<Button>(EditConnection::CancelCrop).On("clicked", &EditPage::CancelCropButton_Click),
      Wire<CustomSlider>(EditConnection::CropStraighten)
          .On("manipulationStarted", &EditPage::StraightenSlider_Pressed)
          .On("moved", &EditPage::StraightenSlider_ValueChanged)
          .On("manipulationCompleted", &EditPage::StraightenSlider_Released),
      Wire<Button>(EditConnection::AspectRatio).On("clicked", &EditPage::AspectRatioListItem_Click),
      Wire<Panel>(EditConnection::CropHandle)
          .On("manipulationStarted", &EditPage::CropDragStarted)
          .On("manipulationDelta", &EditPage::CropDragHandles)
          .On("manipulationCompleted", &EditPage::CropDragCompleted),
      Wire<Panel>(EditConnection::CropBox)
          .On("manipulationStarted", &EditPage::CropDragStarted)
          .On("manipulationDelta", &EditPage::CropBoxDrag_ManipulationDelta)
          .On("manipulationCompleted", &EditPage::CropDragCompleted),
  };
}

Task<> EditPage::CropButtonClicked() {
  // The command runs only once the switch has reported success, so a refused switch leaves the
  // crop closed.
  const bool switched = co_await SwitchToTool(EditTool::Crop);
  if (switched) fViewModel.CropCommand.Execute();
}

void EditPage::CommitCropButton_Click() { LeaveActiveTool(); }

void EditPage::CancelCropButton_Click() { fViewModel.CancelCropCommand.Execute(); }

void EditPage::AspectRatioListItem_Click(Button sender) { fViewModel.AspectRatioListItem_Click(sender.Tag().toInt()); }

// The false given here is answered by the true in `StraightenSlider_Released`; the two calls have
// to stay paired.
void EditPage::StraightenSlider_Pressed() { fViewModel.AddOrRemoveBordersInCropMode(false); }

void EditPage::StraightenSlider_ValueChanged(Slider sender) {
  // Rounds to the nearest tenth: 12.34 becomes 123.4, then 123, and is passed on as 12.3.
  fViewModel.StraightenValueChanged(std::round(sender.Value() * kStepsPerDegree) / kStepsPerDegree);
}

void EditPage::StraightenSlider_Released() {
  fViewModel.AddOrRemoveBordersInCropMode(true);
  TrackAction(kEditCategory, "Crop: Straighten");
}

void EditPage::CropDragStarted() { fViewModel.Crop_Drag_Started(); }

void EditPage::CropDragHandles(Panel sender, QPointF shift) {
  // The handle's `edges` property holds the flags of `Qt::Edges` as a number, so a corner is the
  // sum of two: 1 for top and 2 for left make 3.
  fViewModel.Crop_Drag_Handles(Qt::Edges::fromInt(sender.Get("edges").toInt()), shift);
}

void EditPage::CropBoxDrag_ManipulationDelta(QPointF shift) { fViewModel.CropBoxDrag(shift); }

void EditPage::CropDragCompleted() { fViewModel.Crop_Drag_Completed(); }

}  // namespace Kiravo
