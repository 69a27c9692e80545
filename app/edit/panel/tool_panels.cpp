#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {
namespace {

SignInAction SignInActionOf(SelectedEdit tool) {
  switch (tool) {
    case SelectedEdit::kLook: return SignInAction::kLooks;
    case SelectedEdit::kAdjust: return SignInAction::kAdjustments;
    case SelectedEdit::kCrop: return SignInAction::kCrop;
    case SelectedEdit::kBorder: return SignInAction::kBorders;
    case SelectedEdit::kRedEye: return SignInAction::kRedEye;
    case SelectedEdit::kBlemishRemoval: return SignInAction::kBlemishRemoval;
    case SelectedEdit::kNoEdit: break;
  }
  return SignInAction::kNone;
}

}  // namespace

void EditPageViewModel::OpenEditPanel(SelectedEdit tool) {
  CollapsedState();
  fCurrentSelectedEdit = tool;
  fUndoEntryPending = true;
  fQueue.Post([this](IImageEditService&) {
    fStepsInOpenTool = 0;
    fOpenToolRecorded = false;
  });
  ShowPanelOfOpenTool();
}

void EditPageViewModel::CollapsedState() {
  fCurrentSelectedEdit = SelectedEdit::kNoEdit;
  ShowPanelOfOpenTool();
  SetLooksSliderPanelVisible(false);
  SetAdjustmentSliderPanelVisible(false);
  SetRadiulBlurBoxVisible(false);
  SetZoomSliderPanelVisible(false);
}

void EditPageViewModel::ShowPanelOfOpenTool() {
  using enum SelectedEdit;
  SetControlPanelVisible(fCurrentSelectedEdit != kNoEdit);
  SetLooksPanelVisible(fCurrentSelectedEdit == kLook);
  SetAdjustPanelVisible(fCurrentSelectedEdit == kAdjust);
  SetBorderPanelVisible(fCurrentSelectedEdit == kBorder);
  SetCropPanelVisible(fCurrentSelectedEdit == kCrop);
  SetCropBoxVisible(fCurrentSelectedEdit == kCrop);
  SetRedEyePanelVisible(fCurrentSelectedEdit == kRedEye);
  SetBlemishRemovalPanelVisible(fCurrentSelectedEdit == kBlemishRemoval);
}

ConnectionTable EditPage::PanelConnections() {
  return {
      Wire<Button>(EditConnection::LooksTool).On("clicked", &EditPage::LooksButtonClicked),
      Wire<Button>(EditConnection::AdjustTool).On("clicked", &EditPage::AdjustButtonClicked),
      Wire<Button>(EditConnection::FramesTool).On("clicked", &EditPage::BordersButtonClicked),
      Wire<Element>(EditConnection::PictureGrid).On("tapped", &EditPage::onGridTapped),
  };
}

Task<> EditPage::LooksButtonClicked() {
  const bool switched = co_await SwitchToTool(SelectedEdit::kLook, "Looks");
  if (!switched) co_return;
  ShowCoachMark(CoachMarkKind::kLooks);
  fViewModel.LooksCommand.Execute();
}

Task<> EditPage::AdjustButtonClicked() {
  const bool switched = co_await SwitchToTool(SelectedEdit::kAdjust, "Corrections");
  if (!switched) co_return;
  ShowCoachMark(CoachMarkKind::kAdjust);
  fViewModel.AdjustCommand.Execute();
}

Task<> EditPage::BordersButtonClicked() {
  const bool switched = co_await SwitchToTool(SelectedEdit::kBorder, "Borders");
  if (!switched) co_return;
  ShowCoachMark(CoachMarkKind::kBorders);
  fViewModel.BordersCommand.Execute();
}

Task<bool> EditPage::SwitchToTool(SelectedEdit tool, QString action) {
  co_await WaitForImageActivityOnPageAsync();
  if (!fViewModel.HasPicture() || fViewModel.CurrentSelectedEdit() == tool) co_return false;
  if (AskForSignInFirst(SignInActionOf(tool))) co_return false;
  LeaveActiveTool();
  TrackAction(kEditCategory, action);
  co_return true;
}

void EditPage::LeaveActiveTool() {
  fViewModel.LeaveOriginalView();
  if (fViewModel.CropPanelVisible()) fViewModel.CommitCropCommand.Execute();
  fViewModel.CollapsedState();
}

void EditPage::onGridTapped() {
  if (!IsBusy()) LeaveActiveTool();
}

}  // namespace Kiravo
