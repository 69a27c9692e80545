/*
 * Drives the settings menu: it turns clicks into signals for the page and shows who is signed in.
 * Clicks on the sign-in, sign-out and Marlette entries go straight to signals, while Preferences
 * and About are reported to analytics first. UpdateSignInState does the rest: it waits for the
 * stored sign-in, sets the visibility and texts, and runs again whenever the connection reports a
 * loaded profile or a sign-out. Until it is first called, the sign-in elements stay as the markup
 * has them.
 */
#include "panels/settings/settings_options_control.h"

#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"

#include "panels/settings/connection_ids.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/feedback.h"
#include "services/localized_strings.h"

namespace Kiravo {

SettingsOptionsControl::SettingsOptionsControl() {
  InitializeComponent("panels/settings/settings_options_control.qml", Connections());
}

Task<> SettingsOptionsControl::UpdateSignInState() {
  // Without an identity service there is nothing to sign in to, and the credential store stays closed.
  if (!IdentitySettings::IsSignInConfigured()) co_return;
  VxsConnection& connection = VxsConnection::GetInstance();
  // The handlers below call this method again, so the flag makes sure they are connected once;
  // otherwise each update would add another pair. It is set before the first wait, so an
  // overlapping call does not connect them either.
  if (!std::exchange(fFollowsSignIn, true)) {
    const auto update = [this] { Detach(UpdateSignInState(), "SettingsOptionsControl::UpdateSignInState"); };
    connect(&connection, &VxsConnection::ProfileLoaded, this, update);
    connect(&connection, &VxsConnection::SignedOut, this, update);
  }
  // The state is read only after the stored sign-in has been restored. WhileAlive ends the
  // coroutine here if the menu was destroyed meanwhile.
  co_await WhileAlive(this, connection.WhenRestored());
  const std::optional<VxsUserInfo>& user = connection.UserInfo();
  const bool signedIn = connection.IsSignedIn();
  fSignInButton.SetVisible(!signedIn);
  fSignOutPanel.SetVisible(signedIn);
  // A sign-in without a name is asked for once more, with a new token; the answer updates the menu.
  // Only a name that arrives, or a sign-out, allows another try: a second look meanwhile asks for nothing.
  if (signedIn && (!user || user->name.isEmpty())) {
    // A profile that comes back still without a name finds the count at 1 and asks for nothing,
    // which keeps refresh and update from calling each other without end.
    if (fProfileRetries < 1) {
      ++fProfileRetries;
      connection.RefreshAccessToken(std::nullopt);
    }
  } else {
    fProfileRetries = 0;
  }
  // During a sign-in without user info the sign-out entry is visible but the user panel is not.
  fUserPanel.SetVisible(signedIn && user);
  // Without user info both texts are emptied, so no earlier user's name or email stays in them.
  fUserNameText.SetText(user ? user->name : QString());
  fUserEmailText.SetText(user ? user->email : QString());
}

ConnectionTable SettingsOptionsControl::Connections() {
  using Self = SettingsOptionsControl;
  return {
      Store(SettingsMenuConnection::SignIn, fSignInButton).On("clicked", &Self::SignInRequested),
      Store(SettingsMenuConnection::UserPanel, fUserPanel),
      Wire<Button>(SettingsMenuConnection::TryMarlette).On("clicked", &Self::TryMarletteRequested),
      Wire<Button>(SettingsMenuConnection::TryMarletteAgain).On("clicked", &Self::TryMarletteRequested),
      Wire<Button>(SettingsMenuConnection::Preferences).On("clicked", &Self::PreferencesClicked),
      Wire<Button>(SettingsMenuConnection::AboutApp).On("clicked", &Self::AboutAppClicked),
      Wire<Button>(SettingsMenuConnection::SendFeedback).On("clicked", &Self::SendFeedbackClicked),
      Store(SettingsMenuConnection::SignOutPanel, fSignOutPanel),
      Wire<Button>(SettingsMenuConnection::SignOut).On("clicked", &Self::SignOutRequested),
      Store(SettingsMenuConnection::UserName, fUserNameText),
      Store(SettingsMenuConnection::UserEmail, fUserEmailText),
  };
}

void SettingsOptionsControl::PreferencesClicked() {
  TrackAction("Settings", "PreferencesClicked");
  emit PreferencesRequested();
}

void SettingsOptionsControl::AboutAppClicked() {
  TrackAction("Settings", "AboutAppClicked");
  emit AboutAppRequested();
}

void SettingsOptionsControl::SendFeedbackClicked() {
  // Feedback is the one entry that is handled here without a signal. The email task is detached,
  // so the click returns without waiting for it.
  TrackAction("Settings", "SendFeedbackClicked");
  Detach(AppUtility::SendFeedbackEmail(GetResourceString("SEND_FEEDBACK_EMAIL_SUBJECT")),
         "AppUtility::SendFeedbackEmail, from SettingsOptionsControl::SendFeedbackClicked");
}

}  // namespace Kiravo
