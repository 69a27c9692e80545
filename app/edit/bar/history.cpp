/*
 * Applies edits and moves through the undo history. Engine work goes through fQueue in the order
 * of the calls, while the flags that the page shows change on the caller's side. An edit therefore
 * leaves the original view first, then begins its undo step, and only then posts its change.
 */
#include "edit/edit_page_view_model.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

void EditPageViewModel::ApplyEdit(EngineQueue::Job change, std::optional<int> subject) {
  if (!HasPicture()) return;
  LeaveOriginalView();
  fHistory->AddUndoEntryAndUpdateUI();
  // The render job is made now, so ShowsOnlyCropArea is read at the time of the edit. Change and
  // render form one job, so a newer edit of the same subject replaces both: if 10, 20 and 30
  // arrive while the engine is busy, only 30 need run.
  const EngineQueue::Job render = RenderJob(ShowsOnlyCropArea());
  const auto changeAndRender = [change = std::move(change), render](IImageEditService& engine) {
    change(engine);
    render(engine);
  };
  fQueue.Post(changeAndRender, subject);
}

void EditPageViewModel::UndoOpenTool() {
  LeaveOriginalView();
  fHistory->UndoOpenTool();
}

void EditPageViewModel::RefreshAfterHistoryChange() {
  fHistory->EndUndoStep();
  RenderFitToScreen(ShowsOnlyCropArea());
  emit HistoryChanged();
  fLooksTool->Refresh();
  fAdjustTool->Refresh();
  fFramesTool->Refresh();
}

void EditPageViewModel::StepThroughHistory(bool undo) {
  if (!HasPicture()) return;
  fHistory->StepThroughHistory(undo);
  RefreshAfterHistoryChange();
}

void EditPageViewModel::ViewOriginal() {
  if (!HasPicture()) return;
  const bool showOriginal = !fHistory->ViewOriginalEnabled();
  if (showOriginal) TrackAction(kEditCategory, "ViewOriginal");
  // Set at once, not when the engine gets to the job, so a LeaveOriginalView that follows directly
  // sees the new state.
  fHistory->SetViewOriginalEnabled(showOriginal);
  fQueue.Post([showOriginal](IImageEditService& engine) { engine.SnapshotSettings(showOriginal); });
  RenderFitToScreen(ShowsOnlyCropArea());
}

bool EditPageViewModel::LeaveOriginalView() {
  if (!fHistory->ViewOriginalEnabled()) return false;
  ViewOriginal();
  return true;
}

Task<> EditPageViewModel::AutoFixImage() {
  if (fStatus->ImageActivityInProgress() || !HasPicture()) co_return;
  const bool on = !fHistory->AutoFixApplied();
  fStatus->SetImageActivityInProgress(true);
  fStatus->SetImageActivityStatusText(GetResourceString(on ? "ApplyQuickFix" : "RemoveQuickFix"));
  // Step, fix and snapshot share one job, so no other job can come between them. The lambda has a
  // name because Run refuses temporaries.
  const auto fix = [&history = *fHistory, on](IImageEditService& engine) {
    history.RecordUndoStep(engine);
    engine.AutoFix(on);
    return EditSnapshot::Read(engine);
  };
  const EditSnapshot snapshot = co_await fQueue.Run(fix);
  if (!HasPicture()) co_return;
  fHistory->ApplySnapshot(snapshot);
  fStatus->HideImageActivityStatusTextAfter(1s);
  fStatus->SetImageActivityInProgress(false);
  RefreshAfterHistoryChange();
}

}  // namespace Kiravo
