/*
 * Carries out the bar's commands on the view model, and reports their use and shows their hints
 * along the way. The busy state is read from the model's status, so a click during image activity
 * is dropped, except for auto fix, which waits.
 */
#include "edit/bar/edit_bar.h"

#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "services/analytics.h"

namespace Kiravo {

void EditBar::Undo() {
  if (fModel.Status()->ImageActivityInProgress()) return;
  TrackAction(kEditCategory, "Undo");
  fHints.ShowCoachMark(CoachMarkKind::kUndo);
  if (!fModel.LeaveOriginalView()) fModel.UndoCommand.Execute();
}

void EditBar::Redo() {
  if (fModel.Status()->ImageActivityInProgress()) return;
  TrackAction(kEditCategory, "Redo");
  fHints.ShowCoachMark(CoachMarkKind::kRedo);
  fModel.LeaveOriginalView();
  fModel.RedoCommand.Execute();
}

Task<> EditBar::AutoFixWhenIdle() {
  co_await WhileAlive(this, fModel.WaitForImageActivityOnPageAsync());
  if (!fModel.HasPicture()) co_return;
  fHints.ShowCoachMark(CoachMarkKind::kQuickFix);
  // Read before the command runs, so it still tells the state from before the click.
  if (!fModel.History()->AutoFixApplied()) TrackAction(kEditCategory, "AutoFixON");
  if (!fModel.LeaveOriginalView()) fModel.AutoFixCommand.Execute();
}

void EditBar::Compare() {
  if (fModel.Status()->ImageActivityInProgress()) return;
  fHints.ShowCoachMark(CoachMarkKind::kCompare);
  fModel.ViewOriginalCommand.Execute();
}

}  // namespace Kiravo
