#include "edit/edit_page_view_model.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

void EditPageViewModel::ApplyEdit(EngineQueue::Job change, std::optional<int> subject) {
  if (!HasPicture()) return;
  LeaveOriginalView();
  AddUndoEntryAndUpdateUI();
  const EngineQueue::Job render = RenderJob(ShowsOnlyCropArea());
  const auto changeAndRender = [change = std::move(change), render](IImageEditService& engine) {
    change(engine);
    render(engine);
  };
  fQueue.Post(changeAndRender, subject);
}

void EditPageViewModel::AddUndoEntryAndUpdateUI() {
  if (!std::exchange(fUndoEntryPending, false)) return;
  fQueue.Post([this](IImageEditService& engine) { RecordUndoStep(engine); });
  UpdateUndoRedoButtons();
}

void EditPageViewModel::RecordUndoStep(IImageEditService& engine) {
  if (!engine.AddUndoEntry()) return;
  fStepsInOpenTool = std::max(fStepsInOpenTool, 0) + 1;
  fOpenToolRecorded = true;
}

void EditPageViewModel::DropUndoStep(IImageEditService& engine) {
  if (engine.RemoveLastUndoEntry()) --fStepsInOpenTool;
}

void EditPageViewModel::UndoOpenTool() {
  LeaveOriginalView();
  fQueue.Post([this](IImageEditService& engine) {
    for (; fStepsInOpenTool > 0; --fStepsInOpenTool) engine.UndoRedo(/*undo=*/true);
    // Since the tool's first step, every redo step is one of the tool's. A mark that is dropped again clears them.
    if (std::exchange(fOpenToolRecorded, false) && engine.AddUndoEntry()) engine.RemoveLastUndoEntry();
  });
}

void EditPageViewModel::UpdateUndoRedoButtons() {
  fQueue.Ask(EditSnapshot::Read, [this](const EditSnapshot& snapshot) { ApplySnapshot(snapshot); });
}

void EditPageViewModel::ApplySnapshot(const EditSnapshot& snapshot) {
  // The buttons go on describing the edits while these are set aside.
  if (ViewOriginalEnabled()) return;
  SetUndoEnabled(snapshot.canUndo);
  SetRedoEnabled(snapshot.canRedo);
  SetAutoFixApplied(snapshot.isAutoFixOn);
  fRadialBlurTool->SetRadialBlurInvertEnabled(snapshot.isRadialBlurInverted);
}

void EditPageViewModel::RefreshAfterHistoryChange() {
  fUndoEntryPending = true;
  RenderFitToScreen(ShowsOnlyCropArea());
  emit HistoryChanged();
  fLooksTool->Refresh();
  fAdjustTool->Refresh();
  fFramesTool->Refresh();
}

void EditPageViewModel::StepThroughHistory(bool undo) {
  if (!HasPicture()) return;
  fQueue.Post([this, undo](IImageEditService& engine) {
    if (undo ? engine.CanUndo() : engine.CanRedo()) fStepsInOpenTool += undo ? -1 : 1;
    engine.UndoRedo(undo);
  });
  RefreshAfterHistoryChange();
}

void EditPageViewModel::ViewOriginal() {
  if (!HasPicture()) return;
  const bool showOriginal = !ViewOriginalEnabled();
  if (showOriginal) TrackAction(kEditCategory, "ViewOriginal");
  SetViewOriginalEnabled(showOriginal);
  fQueue.Post([showOriginal](IImageEditService& engine) { engine.SnapshotSettings(showOriginal); });
  RenderFitToScreen(ShowsOnlyCropArea());
}

bool EditPageViewModel::LeaveOriginalView() {
  if (!ViewOriginalEnabled()) return false;
  ViewOriginal();
  return true;
}

Task<> EditPageViewModel::AutoFixImage() {
  if (fStatus->ImageActivityInProgress() || !HasPicture()) co_return;
  const bool on = !AutoFixApplied();
  fStatus->SetImageActivityInProgress(true);
  fStatus->SetImageActivityStatusText(GetResourceString(on ? "ApplyQuickFix" : "RemoveQuickFix"));
  const auto fix = [this, on](IImageEditService& engine) {
    RecordUndoStep(engine);
    engine.AutoFix(on);
    return EditSnapshot::Read(engine);
  };
  const EditSnapshot snapshot = co_await fQueue.Run(fix);
  if (!HasPicture()) co_return;
  ApplySnapshot(snapshot);
  fStatus->HideImageActivityStatusTextAfter(1s);
  fStatus->SetImageActivityInProgress(false);
  RefreshAfterHistoryChange();
}

}  // namespace Kiravo
