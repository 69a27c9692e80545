// The sign-in on the edit page: from the settings menu, after a sign-out, and before an action that needs an account.

#include "accounts/identity/vxs_connection.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "controls/dialogs.h"
#include "edit/edit_page.h"
#include "edit/lists/thumb_list.h"
#include "panels/settings/settings_options_control.h"
#include "platform/failures.h"
#include "services/localized_strings.h"

namespace Kiravo {

// Keeps the entry's address, not a copy, so the pointer has to be cleared before the list's
// entries are destroyed. A later entry replaces an earlier one.
void EditPageViewModel::KeepAdjustmentEntryForSignIn(const ThumbListItemData& item) {
  fAdjustmentEntryForSignIn = &item;
}

void EditPageViewModel::HandleCorrectionChangeAfterSignIn() {
  // The list may have been rebuilt for another picture meanwhile.
  if (const ThumbListItemData* item = std::exchange(fAdjustmentEntryForSignIn, nullptr)) {
    fAdjustTool->Choose(*item);
  }
}

void EditPage::HandleSignInButtonClicked() {
  fViewModel.Account()->SetSignInPageVisibility(true);
  fSettingsFlyout.Hide();
  // The same prompt serves this sign-in and the mandatory one. Without removing the earlier
  // handler, one finish would run both, and closing this page could resume a held action.
  disconnect(fSignInPrompt, &SignInPageControl::SignInFinished, this, nullptr);
  AddSignInEventHandler(*fSignInPrompt, this, [this](int result) { OnSignInPageClosed(result); });
  Detach(ShowSignInAsync(*fSignInPrompt, "EditPage", GetResourceString("SIGNIN_PAGE_CORVANEID_TEXT"),
                         GetResourceString("SIGNUP_PAGE_DESCRIPTION_TEXT")),
         "EditPage::ShowSignInAsync");
}

// The result does not matter here: the user came from the menu, so no action is resumed and the
// menu just shows the new state.
void EditPage::OnSignInPageClosed(int) {
  HideSignInPage();
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from EditPage::OnSignInPageClosed");
}

// Undoes what both ways of showing the prompt set up: the handler, the account's flag and the
// control itself.
void EditPage::HideSignInPage() {
  disconnect(fSignInPrompt, &SignInPageControl::SignInFinished, this, nullptr);
  fViewModel.Account()->SetSignInPageVisibility(false);
  fSignInPrompt->Collapse();
}

Task<> EditPage::HandleSignOutButtonClicked() {
  const bool signedOut = co_await WhileAlive(this, ConfirmSignOutAsync());
  // A declined sign-out leaves the flyout open and the account as it is.
  if (!signedOut) co_return;
  fSettingsFlyout.Hide();
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from EditPage::HandleSignOutButtonClicked");
  // Where an account is a condition, the page may not stay in use without one, so the sign-in
  // comes up at once.
  if (IsSignUpRequired()) ShowMandatorySignUp();
}

bool EditPage::AskForSignInFirst(SignInAction action) {
  if (!IsSignUpRequired()) return false;
  // Only the latest action is kept. If a save is held and a print is asked for while the prompt is
  // still up, the print is resumed and the save is not.
  fViewModel.PendingSignInAction = action;
  // A prompt that is already up keeps its handler and whatever the user has typed.
  if (!fSignInPrompt->isVisible()) ShowMandatorySignUp();
  return true;
}

void EditPage::ShowMandatorySignUp() {
  fViewModel.Account()->SetSignInPageVisibility(true);
  disconnect(fSignInPrompt, &SignInPageControl::SignInFinished, this, nullptr);
  AddSignInEventHandler(*fSignInPrompt, this,
                        [this](int result) { Detach(OnSignInCompleted(result), "EditPage::OnSignInCompleted"); });
  Detach(ShowMandatorySignUpAsync(*fSignInPrompt), "EditPage::ShowMandatorySignUpAsync");
}

Task<> EditPage::OnSignInCompleted(int result) {
  HideSignInPage();
  if (result == SignInPageControl::kSucceeded) {
    // Follows HideSignInPage, so the resumed action finds the prompt closed and can bring it up
    // again if it has to.
    ResumeActionAfterSignIn();
    Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from EditPage::OnSignInCompleted");
    co_return;
  }
  // The action stays kept, for the next sign-in.
  if (result == SignInPageControl::kFailed) {
    co_await WhileAlive(
        this, ShowInfoDialog(GetResourceString("SIGNIN_LOGIN_FAILED"),
                             GetResourceString("SIGNIN_LOGIN_FAILED_DESCRIPTION"), GetResourceString("OkText")));
  }
  // Reached when the sign-in failed or was given up, after the message if there is one, so that
  // the page does not stay locked in a navigation that will not happen.
  fViewModel.SetIsNavigationInProgress(false);
}

void EditPage::ResumeActionAfterSignIn() {
  using enum SignInAction;
  // Cleared before the action runs: the action may ask for a sign-in itself and keep a new one,
  // which a later reset would wipe out.
  const SignInAction action = std::exchange(fViewModel.PendingSignInAction, kNone);
  // A tool of the rail waits under its own action.
  if (const auto tool = std::ranges::find(fTools, action, &ToolRow::signIn); tool != fTools.end()) {
    return Detach(OpenRailTool(tool->id), "EditPage::OpenRailTool, after a sign-in");
  }
  switch (action) {
    // ResumeSave rather than Save, which would count the same press a second time.
    case kSave: fSaving.ResumeSave(); break;
    case kShare: fSharing.Share(); break;
    case kAdjustmentEntry: fViewModel.HandleCorrectionChangeAfterSignIn(); break;
    case kShareToFacebook: fSharing.ShareToFacebook(); break;
    case kPrint: fSharing.Print(); break;
    default: break;
  }
}

}  // namespace Kiravo
