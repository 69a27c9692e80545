// The save button, and the question about unsaved edits that guards every way out of a picture.

#include <iterator>
#include <utility>

#include "controls/dialogs.h"
#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "edit/save/save_prompts.h"
#include "edit/settings/sign_in_gate.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {

/// What differs between the step to the next picture and that to the previous one.
struct NeighbourStep {
  int offset;
  SaveWorkflowSource workflow;
  const char* action;
  const char* endOfListKey;
  const char* questionKey;
};

namespace {

constexpr char kNavigationCategory[] = "ImageNavigation";

constexpr NeighbourStep kNext = {+1, SaveWorkflowSource::kNextNavigation, "NextButtonClicked",
                                 "ImageNavigationLastImageError", "ImageNavigationSwitchToNextImageDialogInfoText"};
constexpr NeighbourStep kPrevious = {-1, SaveWorkflowSource::kPrevNavigation, "PrevButtonClicked",
                                     "ImageNavigationFirstImageError",
                                     "ImageNavigationSwitchToPreviousImageDialogInfoText"};

/// By `SaveChoice`.
constexpr const char* kChoiceActions[] = {"SaveButtonClicked", "NotSaveButtonClicked", "CancelButtonClicked"};

/// The fixed labels of the question before another photo takes this one's place, which are its answers too.
namespace DialogButtonText {
constexpr char kSave[] = "Save";
constexpr char kDontSave[] = "Don't Save";
constexpr char kCancel[] = "Cancel";
}  // namespace DialogButtonText

/// The answer that a label stands for.
SaveChoice ChoiceOf(const QString& label) {
  if (label == DialogButtonText::kSave) return SaveChoice::kSave;
  return label == DialogButtonText::kDontSave ? SaveChoice::kDontSave : SaveChoice::kCancel;
}

/// The dialog's row ends in its first button, so that this one shows Cancel, Don't Save and Save from left to right.
Task<SaveChoice> ShowSaveChoiceDialogAsync(QString title, QString content) {
  const QStringList labels = {DialogButtonText::kSave, DialogButtonText::kDontSave, DialogButtonText::kCancel};
  const DialogOptions options = {.title = title,
                                 .text = content,
                                 .buttons = labels,
                                 .defaultButton = int(labels.indexOf(DialogButtonText::kSave)),
                                 .cancelButton = int(labels.indexOf(DialogButtonText::kCancel))};
  const int button = co_await ShowDialog(options);
  co_return ChoiceOf(labels.value(button, DialogButtonText::kCancel));
}

/// The question before leaving the page, in the words of the texts. As it is asked before the picture is left, it shows
/// Save first: Save, Don't Save and Cancel from left to right. The questions before another photo keep Cancel first.
Task<SaveChoice> ShowLeavePromptAsync(QString title, QString content) {
  struct Answer {
    const char* textKey;
    SaveChoice choice;
  };
  // The dialog's row ends in its first button, so these go from right to left.
  constexpr Answer kAnswers[] = {
      {"Cancel", SaveChoice::kCancel}, {"DontSave", SaveChoice::kDontSave}, {"Save", SaveChoice::kSave}};
  DialogOptions options = {.title = title, .text = content};
  for (const auto& [textKey, choice] : kAnswers) {
    if (choice == SaveChoice::kSave) options.defaultButton = int(options.buttons.size());
    if (choice == SaveChoice::kCancel) options.cancelButton = int(options.buttons.size());
    options.buttons << GetResourceString(textKey);
  }
  const int button = co_await ShowDialog(options);
  co_return button >= 0 && button < int(std::size(kAnswers)) ? kAnswers[button].choice : SaveChoice::kCancel;
}

}  // namespace

void SavePrompts::Save() {
  if (fModel.Status()->ImageActivityInProgress()) return;
  // Every press counts, even one that cannot save now.
  CountSavePress();
  SaveUnlessUnable();
}

void SavePrompts::ResumeSave() {
  if (fModel.Status()->ImageActivityInProgress()) return;
  fModel.LeaveOriginalView();
  SaveUnlessUnable();
}

void SavePrompts::SaveUnlessUnable() {
  if (fModel.IsSaving() || !fModel.HasPicture()) return;
  if (fSignIn.AskForSignInFirst(SignInAction::kSave)) return;
  StartSave(SaveWorkflowSource::kExportMenu);
}

void SavePrompts::CountSavePress() {
  fModel.LeaveOriginalView();
  IncrementApplicationSetting("imageSaveCount");
}

void SavePrompts::SaveAndContinue(SaveWorkflowSource workflow) {
  CountSavePress();
  StartSave(workflow);
}

void SavePrompts::StartSave(SaveWorkflowSource workflow) {
  TrackAction(kSaveShareCategory, "Save");
  fModel.PostSaveWorkflow = workflow;
  fModel.SavePictureCommand.Execute();
}

Task<SaveChoice> SavePrompts::ConfirmSaveAndContinue(SaveWorkflowSource workflow, SaveQuestion ask, QString title,
                                                     QString content) {
  if (fSavePromptOpen || fModel.IsSaving()) co_return SaveChoice::kCancel;
  fSavePromptOpen = true;
  // The engine answers for what it shows, and the original has no edits.
  fModel.LeaveOriginalView();
  SaveChoice choice = SaveChoice::kDontSave;
  const bool hasUnsavedEdits = co_await WhileAlive(this, fModel.IsImageChangedAfterLastSaved());
  if (hasUnsavedEdits) choice = co_await WhileAlive(this, ask(title, content));
  fSavePromptOpen = false;

  // A photo that came from outside while the question was up is where an answer that leaves this one leads; where the
  // question or the save is cancelled, it is asked about in turn.
  const bool handedIn = std::exchange(fHandedInDuringPrompt, false);
  if (handedIn && choice != SaveChoice::kCancel) workflow = SaveWorkflowSource::kOpenWith;
  if (choice == SaveChoice::kSave) {
    SaveAndContinue(workflow);
  } else if (choice == SaveChoice::kDontSave) {
    fModel.PostSaveWorkflow = workflow;
    fModel.RunPostSaveWorkflow();
  }
  if (handedIn && choice != SaveChoice::kDontSave) {
    Detach(ConfirmSaveAndOpenActivatedImage(), "SavePrompts::ConfirmSaveAndOpenActivatedImage");
  }
  co_return choice;
}

void SavePrompts::PromptSaveBeforeLeaving(SaveWorkflowSource workflow) {
  Detach(ConfirmSaveAndContinue(workflow, ShowLeavePromptAsync, GetResourceString("SaveDialogTitle"),
                                GetResourceString("SaveDialogText")),
         "SavePrompts::ConfirmSaveAndContinue");
}

bool SavePrompts::AllowsClosing() {
  if (fModel.IsSaving()) {
    fModel.PostSaveWorkflow = SaveWorkflowSource::kCloseWindow;
    return false;
  }
  if (!fModel.HasPicture() || (!fModel.History()->UndoEnabled() && fModel.Queue().IsIdle())) return true;
  PromptSaveBeforeLeaving(SaveWorkflowSource::kCloseWindow);
  return false;
}

void SavePrompts::OpenActivatedImage(const NewImageData& image) {
  fModel.SetActivatedImage(image);
  if (fSavePromptOpen) {
    fHandedInDuringPrompt = true;
    return;
  }
  Detach(ConfirmSaveAndOpenActivatedImage(), "SavePrompts::ConfirmSaveAndOpenActivatedImage");
}

Task<> SavePrompts::ConfirmSaveAndOpenActivatedImage() {
  if (fModel.IsSaving()) {
    // A save that is written opens the picture at once. One that is cancelled or fails must not lose it: the question
    // comes once the save has ended.
    fModel.PostSaveWorkflow = SaveWorkflowSource::kOpenWith;
    co_await WhileAlive(this, fModel.WaitForImageActivityOnPageAsync());
    if (fModel.NavigationData().File == fModel.ActivatedImage().File) co_return;
  }
  co_await ConfirmSaveAndContinue(SaveWorkflowSource::kOpenWith, ShowSaveChoiceDialogAsync,
                                  GetResourceString("CloseEditorText"), {});
}

void SavePrompts::Next() { Detach(StepToNeighbour(&kNext), "SavePrompts::StepToNeighbour"); }

void SavePrompts::Previous() { Detach(StepToNeighbour(&kPrevious), "SavePrompts::StepToNeighbour"); }

Task<> SavePrompts::StepToNeighbour(const NeighbourStep* step) {
  if (fModel.Status()->PageCovered() || fSavePromptOpen || fModel.IsSaving()) co_return;
  const NewImageData image = fModel.NavigationData();
  if (!image.NeighbourFiles) {
    fHints.ShowImageNavigationError(GetResourceString("ImageNavigationNoAdjacentImagesListError"));
    co_return;
  }
  if (const int index = image.Index + step->offset; index < 0 || index >= image.NeighbourFiles->size()) {
    fHints.ShowImageNavigationError(GetResourceString(step->endOfListKey));
    co_return;
  }
  TrackAction(kNavigationCategory, step->action);
  const SaveChoice choice = co_await ConfirmSaveAndContinue(
      step->workflow, ShowSaveChoiceDialogAsync, GetResourceString("ImageNavigationSwitchToImageDialogHeadingText"),
      GetResourceString(step->questionKey));
  TrackAction(kNavigationCategory, kChoiceActions[int(choice)]);
}

}  // namespace Kiravo
