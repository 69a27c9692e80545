#include "panels/settings/settings_options_control.h"

#include "services/analytics.h"
#include "services/feedback.h"
#include "services/localized_strings.h"

namespace Kiravo {

SettingsOptionsControl::SettingsOptionsControl() {
  InitializeComponent("panels/settings/settings_options_control.qml", Connections());
}

ConnectionTable SettingsOptionsControl::Connections() {
  using Self = SettingsOptionsControl;
  return {
      Store(2, fSignInButton).On("clicked", &Self::SignInRequested),
      Store(3, fUserPanel),
      Wire<Button>(4).On("clicked", &Self::TryMarletteRequested),
      Wire<Button>(5).On("clicked", &Self::TryMarletteRequested),
      Wire<Button>(6).On("clicked", &Self::PreferencesClicked),
      Wire<Button>(7).On("clicked", &Self::AboutAppClicked),
      Wire<Button>(8).On("clicked", &Self::SendFeedbackClicked),
      Store(9, fSignOutPanel),
      Wire<Button>(10).On("clicked", &Self::SignOutRequested),
      Store(11, fUserNameText),
      Store(12, fUserEmailText),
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
  TrackAction("Settings", "SendFeedbackClicked");
  AppUtility::SendFeedbackEmail(GetResourceString("SEND_FEEDBACK_EMAIL_SUBJECT"));
}

}  // namespace Kiravo
