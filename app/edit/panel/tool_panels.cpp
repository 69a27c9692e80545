/*
 * Switches between the tools of the rail, of which one at most is open. A click goes through
 * ToolButtonClicked to OpenRailTool, which waits for the picture's work, leaves the present tool
 * and calls the new one's Open; a tool such as the looks then calls OpenEditPanel. The open tool
 * is kept twice, as an id for the markup and as a pointer for closing it, and both change together
 * here.
 */
#include "edit/panel/tool_table.h"

#include <algorithm>
#include <stdexcept>

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {

void EditPageViewModel::OpenEditPanel(EditTool::Id id, RailTool& tool) {
  // The previous tool is closed before the history starts the new one.
  CollapsedState();
  fHistory->StartTool();
  fOpenRailTool = &tool;
  SetOpenTool(id);
}

void EditPageViewModel::CollapsedState() {
  SetOpenTool(EditTool::None);
  // The pointer is cleared before Close runs, so a nested call cannot close the tool twice. The id
  // is already None, so the tool no longer finds itself open.
  if (RailTool* open = std::exchange(fOpenRailTool, nullptr)) open->Close();
  fView->SetZoomSliderPanelVisible(false);
}

void EditPageViewModel::SetOpenTool(EditTool::Id tool) {
  // The exchange yields the former tool; setting the same one again emits nothing.
  if (std::exchange(fOpenTool, tool) != tool) emit OpenToolChanged();
}

std::vector<ToolRow> EditPage::Tools(EditPageViewModel& model) {
  return {
      {EditTool::Looks, *model.Looks(), "Looks", SignInAction::kLooks, CoachMarkKind::kLooks},
      {EditTool::Crop, *model.Crop(), "Crop", SignInAction::kCrop, CoachMarkKind::kCrop},
      {EditTool::Adjust, *model.Adjust(), "Corrections", SignInAction::kAdjust, CoachMarkKind::kAdjust},
      {EditTool::Heal, *model.Heal(), "BlemishRemoval", SignInAction::kHeal, CoachMarkKind::kHeal},
      {EditTool::RedEye, *model.RedEye(), "RedEye", SignInAction::kRedEye, CoachMarkKind::kRedEye},
      {EditTool::Frames, *model.Frames(), "Borders", SignInAction::kFrames, CoachMarkKind::kFrames},
  };
}

const ToolRow& EditPage::RowOf(EditTool::Id tool) const {
  const auto row = std::ranges::find(fTools, tool, &ToolRow::id);
  // None has no row, so asking for it throws.
  if (row == fTools.end()) throw std::out_of_range("no tool of the rail");
  return *row;
}

ConnectionTable EditPage::PanelConnections() {
  return {Wire<Button>(EditConnection::ToolButton).On("chosen", &EditPage::ToolButtonClicked),
          Wire<Element>(EditConnection::PictureGrid).On("tapped", &EditPage::onGridTapped)};
}

Task<> EditPage::ToolButtonClicked(int tool) { return OpenRailTool(EditTool::Id(tool)); }

Task<> EditPage::OpenRailTool(EditTool::Id tool) {
  const ToolRow& row = RowOf(tool);
  co_await WhileAlive(this, fViewModel.WaitForImageActivityOnPageAsync());
  // Tested after the wait, during which the picture may have gone or the tool may have been
  // opened.
  if (!fViewModel.HasPicture() || fViewModel.OpenTool() == tool) co_return;
  // Comes before leaving the tool, so a user who must sign in first keeps the present one open.
  if (AskForSignInFirst(row.signIn)) co_return;
  LeaveActiveTool();
  TrackAction(kEditCategory, row.action);
  fViewModel.Hints()->ShowCoachMark(row.hint);
  row.tool.Open();
}

void EditPage::LeaveActiveTool() {
  fViewModel.LeaveOriginalView();
  // Must precede CollapsedState, after which the open tool is None and the crop would not be
  // committed.
  if (fViewModel.OpenTool() == EditTool::Crop) fViewModel.Crop()->Commit();
  fViewModel.CollapsedState();
}

void EditPage::onGridTapped() {
  if (!IsBusy()) LeaveActiveTool();
}

}  // namespace Kiravo
