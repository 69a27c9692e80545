/*
 * Connects the command bar's buttons to the view model's commands. Undo, redo and compare are
 * dropped while the page is busy, whereas auto fix waits its turn.
 */
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {

ConnectionTable EditPage::BarConnections() {
  return {
      Wire<Button>(EditConnection::Undo).On("clicked", &EditPage::UndoButton_Click),
      Wire<Button>(EditConnection::Redo).On("clicked", &EditPage::RedoButton_Click),
      Wire<Button>(EditConnection::AutoFix).On("clicked", &EditPage::AutoFixButton_Click),
      Wire<Button>(EditConnection::Compare).On("clicked", &EditPage::CompareButton_Click),
  };
}

void EditPage::UndoButton_Click() {
  if (IsBusy()) return;
  TrackAction(kEditCategory, "Undo");
  ShowCoachMark(CoachMarkKind::kUndo);
  // When the original was showing, this click is spent on returning to the edits, and nothing is
  // undone.
  if (!fViewModel.LeaveOriginalView()) fViewModel.UndoCommand.Execute();
}

void EditPage::RedoButton_Click() {
  if (IsBusy()) return;
  TrackAction(kEditCategory, "Redo");
  ShowCoachMark(CoachMarkKind::kRedo);
  // The result is ignored on purpose of order: the edits come back first, and the same click then
  // also redoes a step.
  fViewModel.LeaveOriginalView();
  fViewModel.RedoCommand.Execute();
}

Task<> EditPage::AutoFixButton_Click() {
  co_await WaitForImageActivityOnPageAsync();
  // Checked after the wait, because the picture may have gone in the meantime.
  if (!fViewModel.HasPicture()) co_return;
  ShowCoachMark(CoachMarkKind::kQuickFix);
  if (!fViewModel.History()->AutoFixApplied()) TrackAction(kEditCategory, "AutoFixON");
  if (!fViewModel.LeaveOriginalView()) fViewModel.AutoFixCommand.Execute();
}

void EditPage::CompareButton_Click() {
  if (IsBusy()) return;
  ShowCoachMark(CoachMarkKind::kCompare);
  fViewModel.ViewOriginalCommand.Execute();
}

}  // namespace Kiravo
