// The save button, and the question about unsaved edits that guards every way out of a picture.

#include <utility>

#include "controls/dialogs.h"
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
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

Task<SaveChoice> ShowSaveChoiceDialogAsync(QString title, QString content) {
  const DialogOptions options = {
      .title = title,
      .text = content,
      .buttons = {GetResourceString("Save"), GetResourceString("DontSave"), GetResourceString("Cancel")},
      .defaultButton = int(SaveChoice::kSave),
      .cancelButton = int(SaveChoice::kCancel)};
  const int button = co_await ShowDialog(options);
  co_return button == kDialogDismissed ? SaveChoice::kCancel : SaveChoice(button);
}

}  // namespace

ConnectionTable EditPage::SaveConnections() {
  return {
      Wire<Button>(EditConnection::Save).On("clicked", &EditPage::SaveButton_Click),
      Wire<Button>(EditConnection::PreviousPicture).On("clicked", &EditPage::PrevImageButtonClicked),
      Wire<Button>(EditConnection::NextPicture).On("clicked", &EditPage::NextImageButtonClicked),
      Store(EditConnection::NavigationError, fLeaving.errorStoryboard),
      Store(EditConnection::NavigationErrorText, fLeaving.errorText),
  };
}

void EditPage::SaveButton_Click() {
  if (IsBusy() || fViewModel.IsSaving() || !fViewModel.HasPicture()) return;
  if (AskForSignInFirst(SignInAction::kSave)) return;
  SaveAndContinue(SaveWorkflowSource::kExportMenu);
}

void EditPage::SaveAndContinue(SaveWorkflowSource workflow) {
  fViewModel.LeaveOriginalView();
  IncrementApplicationSetting("imageSaveCount");
  TrackAction(kSaveShareCategory, "Save");
  fViewModel.PostSaveWorkflow = workflow;
  fViewModel.SavePictureCommand.Execute();
}

Task<SaveChoice> EditPage::ConfirmSaveAndContinue(SaveWorkflowSource workflow, QString title, QString content) {
  if (fLeaving.IsSavePromptOpen || fViewModel.IsSaving()) co_return SaveChoice::kCancel;
  fLeaving.IsSavePromptOpen = true;
  // The engine answers for what it shows, and the original has no edits.
  fViewModel.LeaveOriginalView();
  SaveChoice choice = SaveChoice::kDontSave;
  const bool hasUnsavedEdits = co_await WhileAlive(this, fViewModel.IsImageChangedAfterLastSaved());
  if (hasUnsavedEdits) choice = co_await WhileAlive(this, ShowSaveChoiceDialogAsync(title, content));
  fLeaving.IsSavePromptOpen = false;

  // A photo that came from outside while the question was up is where an answer that leaves this one leads; where the
  // question or the save is cancelled, it is asked about in turn.
  const bool handedIn = std::exchange(fLeaving.handedInDuringPrompt, false);
  if (handedIn && choice != SaveChoice::kCancel) workflow = SaveWorkflowSource::kOpenWith;
  if (choice == SaveChoice::kSave) {
    SaveAndContinue(workflow);
  } else if (choice == SaveChoice::kDontSave) {
    fViewModel.PostSaveWorkflow = workflow;
    fViewModel.RunPostSaveWorkflow();
  }
  if (handedIn && choice != SaveChoice::kDontSave) {
    Detach(ConfirmSaveAndOpenActivatedImage(), "EditPage::ConfirmSaveAndOpenActivatedImage");
  }
  co_return choice;
}

void EditPage::PromptSaveBeforeLeavingAsync(SaveWorkflowSource workflow) {
  Detach(ConfirmSaveAndContinue(workflow, GetResourceString("SaveDialogTitle"), GetResourceString("SaveDialogText")),
         "EditPage::ConfirmSaveAndContinue");
}

bool EditPage::AllowsClosing() {
  if (fViewModel.IsSaving()) {
    fViewModel.PostSaveWorkflow = SaveWorkflowSource::kCloseWindow;
    return false;
  }
  if (!fViewModel.HasPicture() || (!fViewModel.History()->UndoEnabled() && fViewModel.Queue().IsIdle())) return true;
  PromptSaveBeforeLeavingAsync(SaveWorkflowSource::kCloseWindow);
  return false;
}

void EditPage::OpenActivatedImage(const NewImageData& image) {
  fViewModel.SetActivatedImage(image);
  if (fLeaving.IsSavePromptOpen) {
    fLeaving.handedInDuringPrompt = true;
    return;
  }
  Detach(ConfirmSaveAndOpenActivatedImage(), "EditPage::ConfirmSaveAndOpenActivatedImage");
}

Task<> EditPage::ConfirmSaveAndOpenActivatedImage() {
  if (fViewModel.IsSaving()) {
    // A save that is written opens the picture at once. One that is cancelled or fails must not lose it: the question
    // comes once the save has ended.
    fViewModel.PostSaveWorkflow = SaveWorkflowSource::kOpenWith;
    co_await WaitForImageActivityOnPageAsync();
    if (fViewModel.NavigationData().File == fViewModel.ActivatedImage().File) co_return;
  }
  co_await ConfirmSaveAndContinue(SaveWorkflowSource::kOpenWith, GetResourceString("CloseEditorText"), {});
}

void EditPage::NextImageButtonClicked() { Detach(StepToNeighbour(&kNext), "EditPage::StepToNeighbour"); }

void EditPage::PrevImageButtonClicked() { Detach(StepToNeighbour(&kPrevious), "EditPage::StepToNeighbour"); }

Task<> EditPage::StepToNeighbour(const NeighbourStep* step) {
  if (IsCovered() || fLeaving.IsSavePromptOpen || fViewModel.IsSaving()) co_return;
  const NewImageData image = fViewModel.NavigationData();
  if (!image.NeighbourFiles) {
    ShowImageNavigationError(GetResourceString("ImageNavigationNoAdjacentImagesListError"));
    co_return;
  }
  if (const int index = image.Index + step->offset; index < 0 || index >= image.NeighbourFiles->size()) {
    ShowImageNavigationError(GetResourceString(step->endOfListKey));
    co_return;
  }
  TrackAction(kNavigationCategory, step->action);
  const SaveChoice choice = co_await ConfirmSaveAndContinue(
      step->workflow, GetResourceString("ImageNavigationSwitchToImageDialogHeadingText"),
      GetResourceString(step->questionKey));
  TrackAction(kNavigationCategory, kChoiceActions[int(choice)]);
}

void EditPage::ShowImageNavigationError(const QString& message) {
  fLeaving.errorText.SetText(message);
  fLeaving.errorStoryboard.Begin();
}

}  // namespace Kiravo
