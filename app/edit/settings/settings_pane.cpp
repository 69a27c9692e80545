/*
 * Connects the settings button, its menu and the web editor button of the edit page to their
 * handlers, and shows the panels that the menu leads to. The handlers for the menu's entries hide
 * the flyout, so that it does not stay over what they open. Preferences may borrow the window's
 * back button, and a flag on the page remembers this until they are closed.
 */
#include "accounts/sign_in/sign_in_page_control.h"
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "panels/settings/about_app_page.h"
#include "panels/settings/preferences.h"
#include "panels/settings/settings_options_control.h"
#include "platform/failures.h"
#include "services/app_utility.h"
#include "xaml/app_window.h"

namespace Kiravo {

ConnectionTable EditPage::SettingsConnections() {
  return {
      Store(EditConnection::SignInPrompt, fSignInPrompt),
      Wire<Button>(EditConnection::Settings).On("clicked", &EditPage::SettingsOptionsClicked),
      Wire<Button>(EditConnection::WebEditor).On("clicked", &EditPage::HandleTryMarletteButtonClicked),
      Store(EditConnection::SettingsFlyout, fSettingsFlyout),
      Store(EditConnection::SettingsMenu, fSettingsMenu)
          .On("AboutAppRequested", &EditPage::HandleAboutAppButtonClicked)
          .On("TryMarletteRequested", &EditPage::HandleTryMarletteButtonClicked)
          .On("PreferencesRequested", &EditPage::HandlePreferencesButtonClicked)
          .On("SignInRequested", &EditPage::HandleSignInButtonClicked)
          .On("SignOutRequested", &EditPage::HandleSignOutButtonClicked),
  };
}

void EditPage::SettingsOptionsClicked() {
  // The account may have changed since the menu was last open, so its sign-in entries are brought
  // up to date on each click, without holding up the click.
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from EditPage::SettingsOptionsClicked");
}

void EditPage::HandlePreferencesButtonClicked() {
  Detach(fPreferencesPanel->RefreshFacebookUserInfo(),
         "RefreshFacebookUserInfo, from EditPage::HandlePreferencesButtonClicked");
  fSettingsFlyout.Hide();
  fPreferencesPanel->setVisible(true);
  AppWindow& window = AppWindow::Current();
  // A back button that is already there belongs to something else. The flag then stays false, and
  // closing the preferences leaves the button in place.
  if (window.IsBackButtonVisible()) return;
  fSettingsBackButtonShown = true;
  window.SetBackButtonVisible(true);
}

void EditPage::ClosePreferences() {
  fPreferencesPanel->Collapse();
  // The flag is reset as it is read, so a second close does not hide a button shown since by other
  // code.
  if (std::exchange(fSettingsBackButtonShown, false)) AppWindow::Current().SetBackButtonVisible(false);
}

void EditPage::HandleAboutAppButtonClicked() {
  fSettingsFlyout.Hide();
  fAboutPanel->SetUpVersionAndLegalLinks();
  fAboutPanel->setVisible(true);
}

void EditPage::HandleTryMarletteButtonClicked() {
  fSettingsFlyout.Hide();
  AppUtility::LaunchWebEditor("EditPage");
}

}  // namespace Kiravo
