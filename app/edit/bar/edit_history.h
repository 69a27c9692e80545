#pragma once

#include "edit/bridge/edit_snapshot.h"
#include "edit/bridge/engine_queue.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// The undo history as the edit page shows it, and the undo steps of the open tool. Markup reads it as
/// `viewModel.History`. The members that run on the engine's queue say so.
class EditHistory : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditHistory is made by the edit page's view model")

 public:
  /// `queue` need not be made yet; it is used only later.
  explicit EditHistory(EngineQueue& queue) : fQueue(queue) {}

  KIRAVO_PROPERTY(bool, UndoEnabled);
  KIRAVO_PROPERTY(bool, RedoEnabled);
  /// The unedited picture is showing in place of the edits.
  KIRAVO_PROPERTY(bool, ViewOriginalEnabled);
  KIRAVO_PROPERTY(bool, AutoFixApplied);

  /// Begins an undo step, unless the open tool has done so already, and brings the buttons up to date.
  void AddUndoEntryAndUpdateUI();
  /// The next change will begin an undo step of its own.
  void EndUndoStep() { fUndoEntryPending = true; }
  /// A tool has been opened: the steps that `UndoOpenTool` takes back are counted from now.
  void StartTool();
  /// Takes back every step that was made since the open tool was chosen, and no other.
  void UndoOpenTool();
  /// One step back or forward, if there is one.
  void StepThroughHistory(bool undo);
  /// On the queue: an undo step for a change that may come to nothing, and the step taken back again.
  void RecordUndoStep(IImageEditService& engine);
  void DropUndoStep(IImageEditService& engine);

  /// Reads the buttons' state from the engine; `snapshot` is then shown unless the original is showing.
  void UpdateUndoRedoButtons();
  void ApplySnapshot(const EditSnapshot& snapshot);

 signals:
  /// A snapshot of the engine has been shown.
  void SnapshotApplied(const EditSnapshot& snapshot);

 private:
  EngineQueue& fQueue;
  /// The next change begins a new undo step.
  bool fUndoEntryPending = true;
  /// How many undo steps lie between now and the opening of the tool. Only the queue touches it.
  int fStepsInOpenTool = 0;
  /// Whether the open tool has recorded a step since it opened, even one undone since. Only the queue touches it.
  bool fOpenToolRecorded = false;
};

}  // namespace Kiravo
