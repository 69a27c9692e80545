#include "edit/bar/edit_history.h"

namespace Kiravo {

void EditHistory::AddUndoEntryAndUpdateUI() {
  if (!std::exchange(fUndoEntryPending, false)) return;
  fQueue.Post([this](IImageEditService& engine) { RecordUndoStep(engine); });
  UpdateUndoRedoButtons();
}

void EditHistory::StartTool() {
  fUndoEntryPending = true;
  fQueue.Post([this](IImageEditService&) {
    fStepsInOpenTool = 0;
    fOpenToolRecorded = false;
  });
}

void EditHistory::RecordUndoStep(IImageEditService& engine) {
  if (!engine.AddUndoEntry()) return;
  fStepsInOpenTool = std::max(fStepsInOpenTool, 0) + 1;
  fOpenToolRecorded = true;
}

void EditHistory::DropUndoStep(IImageEditService& engine) {
  if (engine.RemoveLastUndoEntry()) --fStepsInOpenTool;
}

void EditHistory::UndoOpenTool() {
  fQueue.Post([this](IImageEditService& engine) {
    for (; fStepsInOpenTool > 0; --fStepsInOpenTool) engine.UndoRedo(/*undo=*/true);
    // Since the tool's first step, every redo step is one of the tool's. A mark that is dropped again clears them.
    if (std::exchange(fOpenToolRecorded, false) && engine.AddUndoEntry()) engine.RemoveLastUndoEntry();
  });
}

void EditHistory::StepThroughHistory(bool undo) {
  fQueue.Post([this, undo](IImageEditService& engine) {
    if (undo ? engine.CanUndo() : engine.CanRedo()) fStepsInOpenTool += undo ? -1 : 1;
    engine.UndoRedo(undo);
  });
}

void EditHistory::UpdateUndoRedoButtons() {
  fQueue.Ask(EditSnapshot::Read, [this](const EditSnapshot& snapshot) { ApplySnapshot(snapshot); });
}

void EditHistory::ApplySnapshot(const EditSnapshot& snapshot) {
  // The buttons go on describing the edits while these are set aside.
  if (ViewOriginalEnabled()) return;
  SetUndoEnabled(snapshot.canUndo);
  SetRedoEnabled(snapshot.canRedo);
  SetAutoFixApplied(snapshot.isAutoFixOn);
  emit SnapshotApplied(snapshot);
}

}  // namespace Kiravo
