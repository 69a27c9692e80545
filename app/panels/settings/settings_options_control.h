#pragma once

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// The menu of the settings flyout. It sends feedback itself; for every other entry it only tells its page.
class SettingsOptionsControl : public Kiravo::UserControl {
  Q_OBJECT

 public:
  SettingsOptionsControl();

  /// Shows the sign-in entry, or the user and the sign-out entry, and follows the changes from now on. Only a page
  /// that handles `SignInRequested` and `SignOutRequested` asks for it.
  Task<> UpdateSignInState();

 signals:
  void SignInRequested();
  void SignOutRequested();
  void AboutAppRequested();
  void TryMarletteRequested();
  void PreferencesRequested();

 private:
  ConnectionTable Connections();

  void PreferencesClicked();
  void AboutAppClicked();
  void SendFeedbackClicked();

  Button fSignInButton;
  Panel fUserPanel;
  Panel fSignOutPanel;
  TextBlock fUserNameText;
  TextBlock fUserEmailText;
  bool fFollowsSignIn = false;
  /// Token refreshes asked for since the menu last had a name to show.
  int fProfileRetries = 0;
};

struct SettingsOptionsControlByMarkup {
  KIRAVO_MARKUP_CONTROL(SettingsOptionsControl);
};

}  // namespace Kiravo
