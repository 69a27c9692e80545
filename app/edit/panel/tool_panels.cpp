#include "edit/panel/tool_table.h"

#include <algorithm>
#include <stdexcept>

#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {

void EditPageViewModel::OpenEditPanel(EditTool::Id tool) {
  CollapsedState();
  fUndoEntryPending = true;
  fQueue.Post([this](IImageEditService&) {
    fStepsInOpenTool = 0;
    fOpenToolRecorded = false;
  });
  SetOpenTool(tool);
}

void EditPageViewModel::CollapsedState() {
  SetOpenTool(EditTool::None);
  fLists.SetLooksSliderShown(false);
  fLists.SetAdjustSlidersShown(false);
  fRadialBlurTool->ShowControl(false);
  SetZoomSliderPanelVisible(false);
}

std::span<const ToolRow> EditPage::Tools() {
  // In the order of the rail.
  static const ToolRow tools[] = {
      {EditTool::Looks, EditConnection::LooksTool, &EditPage::LooksButtonClicked, "Looks", SignInAction::kLooks,
       CoachMarkKind::kLooks},
      {EditTool::Crop, EditConnection::CropTool, &EditPage::CropButtonClicked, "Crop", SignInAction::kCrop,
       CoachMarkKind::kCrop},
      {EditTool::Adjust, EditConnection::AdjustTool, &EditPage::AdjustButtonClicked, "Corrections",
       SignInAction::kAdjust, CoachMarkKind::kAdjust},
      {EditTool::Heal, EditConnection::HealTool, &EditPage::HealButtonClicked, "BlemishRemoval", SignInAction::kHeal,
       CoachMarkKind::kHeal},
      {EditTool::RedEye, EditConnection::RedEyeTool, &EditPage::RedEyeButtonClicked, "RedEye", SignInAction::kRedEye,
       CoachMarkKind::kRedEye},
      {EditTool::Frames, EditConnection::FramesTool, &EditPage::FramesButtonClicked, "Borders", SignInAction::kFrames,
       CoachMarkKind::kFrames},
  };
  return tools;
}

const ToolRow& EditPage::RowOf(EditTool::Id tool) {
  const auto row = std::ranges::find(Tools(), tool, &ToolRow::tool);
  if (row == Tools().end()) throw std::out_of_range("no tool of the rail");
  return *row;
}

ConnectionTable EditPage::PanelConnections() {
  ConnectionTable table;
  for (const ToolRow& row : Tools()) table.push_back(Wire<Button>(row.button).On("clicked", row.open));
  table.push_back(Wire<Element>(EditConnection::PictureGrid).On("tapped", &EditPage::onGridTapped));
  return table;
}

Task<> EditPage::LooksButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Looks);
  if (switched) fViewModel.Looks()->Open();
}

Task<> EditPage::CropButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Crop);
  if (switched) fViewModel.Crop()->Open();
}

Task<> EditPage::HealButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Heal);
  if (switched) fViewModel.Heal()->Open();
}

Task<> EditPage::RedEyeButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::RedEye);
  if (switched) fViewModel.RedEye()->Open();
}

Task<> EditPage::AdjustButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Adjust);
  if (switched) fViewModel.Adjust()->Open();
}

Task<> EditPage::FramesButtonClicked() {
  const bool switched = co_await SwitchToTool(EditTool::Frames);
  if (switched) fViewModel.Frames()->Open();
}

Task<bool> EditPage::SwitchToTool(EditTool::Id tool) {
  const ToolRow& row = RowOf(tool);
  co_await WaitForImageActivityOnPageAsync();
  if (!fViewModel.HasPicture() || fViewModel.OpenTool() == tool) co_return false;
  if (AskForSignInFirst(row.signIn)) co_return false;
  LeaveActiveTool();
  TrackAction(kEditCategory, row.action);
  ShowCoachMark(row.hint);
  co_return true;
}

void EditPage::LeaveActiveTool() {
  fViewModel.LeaveOriginalView();
  if (fViewModel.OpenTool() == EditTool::Crop) fViewModel.Crop()->Commit();
  fViewModel.CollapsedState();
}

void EditPage::onGridTapped() {
  if (!IsBusy()) LeaveActiveTool();
}

}  // namespace Kiravo
