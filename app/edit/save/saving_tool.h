#pragma once

#include "edit/save/save_state.h"
#include "edit/tool_context.h"
#include "platform/async.h"

namespace Kiravo {

/// Writes the edited picture out: to a file the user chooses, or on a handset to the camera roll, and knows whether the
/// edits have been saved.
class SavingTool {
 public:
  /// `showBetaInvitation` shows or hides the invitation to the beta, which a save may bring up.
  SavingTool(ToolContext& context, std::function<void(bool)> showBetaInvitation)
      : fContext(context), fShowBetaInvitation(std::move(showBetaInvitation)) {}

  SaveState& State() { return fState; }

  /// Answers whether the picture was saved; false at once while another save runs. `picture` names the file.
  Task<bool> Save(NewImageData picture);
  /// A full-size copy for this program's own use, such as printing.
  Task<bool> WriteLocalCopy(QString path);
  /// Whether closing the picture would lose edits.
  Task<bool> HasUnsavedEdits();
  /// A new picture has been opened.
  void Forget() { fState.editsWrittenOnlyLocally = false; }

 private:
  Task<bool> SaveToChosenFile(NewImageData picture);
  Task<bool> SaveToCameraRoll();
  /// A failure leaves any earlier file at `path` whole.
  Task<bool> WritePicture(QString path, int qualityLevel, int size);
  Task<> AddToLiveTile(QString savedPath);
  void OfferBeta();

  ToolContext& fContext;
  std::function<void(bool)> fShowBetaInvitation;
  SaveState fState;
};

}  // namespace Kiravo
