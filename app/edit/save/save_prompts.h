#pragma once

#include <QObject>

#include "edit/edit_types.h"
#include "platform/async.h"
#include "services/new_image_data.h"
#include "xaml/user_control.h"

namespace Kiravo {

class EditHints;
class EditPageViewModel;
class SignInGate;
struct NeighbourStep;

/// The save button, and the question about unsaved edits that guards every way out of a picture: the steps to the
/// neighbouring photos, going back, closing the window and a photo handed in from outside. There is never more than
/// one question. The bar and the buttons beside the picture call it as `page.owner.saving`.
class SavePrompts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("SavePrompts is made by the edit page")

 public:
  SavePrompts(EditPageViewModel& model, EditHints& hints, SignInGate& signIn)
      : fModel(model), fHints(hints), fSignIn(signIn) {}

  /// Saves, unless the page is busy, a save is under way or there is no picture; counts the press unless the page is
  /// busy.
  Q_INVOKABLE void Save();
  /// The save that waited for the sign-in, which was counted as it was pressed.
  void ResumeSave();
  Q_INVOKABLE void Previous();
  Q_INVOKABLE void Next();

  /// Goes on with `workflow`, after asking about any unsaved edits.
  void PromptSaveBeforeLeaving(SaveWorkflowSource workflow);
  /// Whether the window may close now; if not, it closes once the user has answered, or the save has ended.
  bool AllowsClosing();
  /// Opens a picture that came from outside, after the question about unsaved edits and after a save under way.
  void OpenActivatedImage(const NewImageData& image);

 private:
  /// Counts a press of save, with the edited picture shown again.
  void CountSavePress();
  void SaveAndContinue(SaveWorkflowSource workflow);
  void SaveUnlessUnable();
  void StartSave(SaveWorkflowSource workflow);
  /// Asks about unsaved edits, with a title and a text.
  using SaveQuestion = Task<SaveChoice> (*)(QString title, QString content);

  /// Goes on with `workflow`, but first asks about any unsaved edits and, if the user wishes, saves them.
  Task<SaveChoice> ConfirmSaveAndContinue(SaveWorkflowSource workflow, SaveQuestion ask, QString title,
                                          QString content);
  Task<> ConfirmSaveAndOpenActivatedImage();
  Task<> StepToNeighbour(const NeighbourStep* step);

  EditPageViewModel& fModel;
  EditHints& fHints;
  SignInGate& fSignIn;
  bool fSavePromptOpen = false;
  /// A photo came from outside while the question was up; its answer leads there.
  bool fHandedInDuringPrompt = false;
};

}  // namespace Kiravo
