/*
 * Runs the preferences panel: the switches for tracking and the server stage, the Facebook
 * account, and two embedded pages for picture quality and size. The constructor joins the fields
 * to the markup, hides the service panel, subscribes to the Facebook logout and starts the account
 * lookup without waiting for it. The lookup shows or hides the Facebook panel, and the logout
 * event hides it again. The embedded pages load and store their own settings, so nothing here
 * passes values to them.
 */
#include "panels/settings/preferences.h"

#include "accounts/facebook/fb_connection.h"
#include "panels/settings/connection_ids.h"
#include "panels/settings/jpeg_quality_page.h"
#include "panels/settings/resize_image_page.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr QSizeF kRoomyWindow(955, 785);

}  // namespace

Preferences::Preferences() {
  InitializeComponent("panels/settings/preferences.qml", Connections());
  fServicePanel.SetVisible(false);
  // With this control as the context, the connection ends when the control is destroyed, although
  // the Facebook connection lives on.
  connect(&FBConnection::GetInstance(), &FBConnection::LogOutHandlerEvent, this,
          [this] { fFacebookPanel.SetVisible(false); });
  Detach(RefreshFacebookUserInfo(), "Preferences::RefreshFacebookUserInfo");
  connect(this, &UserControl::Loaded, this, &Preferences::OnLoaded);
  FollowWindowSize([this] { OnWindowSizeChanged(); });
}

ConnectionTable Preferences::Connections() {
  return {
      Store(PreferencesConnection::Scroller, fScroller),
      Store(PreferencesConnection::ServicePanel, fServicePanel),
      Store(PreferencesConnection::JpegQuality, fJpegQualityPage),
      Store(PreferencesConnection::ResizeImage, fResizeImagePage),
      Store(PreferencesConnection::ServerStageSwitch, fServerStageSwitch)
          .On("toggled", &Preferences::ServerStageSwitchToggleEvent),
      Store(PreferencesConnection::LearnMoreLink, fLearnMoreLink),
      Store(PreferencesConnection::TrackingSwitch, fTrackingSwitch)
          .On("toggled", &Preferences::TrackingSwitchToggleEvent),
      Store(PreferencesConnection::FacebookPanel, fFacebookPanel),
      Store(PreferencesConnection::FacebookUser, fFacebookUserText),
      Wire<Button>(PreferencesConnection::FacebookLogout).On("clicked", &Preferences::FacebookLogoutButtonClickHandler),
  };
}

// Each page has its own panel, and the other one may have changed the choice since this one was last shown.
void Preferences::OnLoaded() { fTrackingSwitch.SetChecked(AnalyticsTracker::IsTrackingEnabled()); }

void Preferences::OnWindowSizeChanged() { fScroller.AdaptToWindow(kRoomyWindow); }

void Preferences::ServerStageSwitchToggleEvent() {
  // The setting holds a name and not a flag: "PROD" when the switch is on, "STAGE" when it is off.
  SetApplicationSettingsForKey(SettingKey::kServerStage, fServerStageSwitch.IsChecked() ? "PROD" : "STAGE");
}

void Preferences::TrackingSwitchToggleEvent() {
  const bool enabled = fTrackingSwitch.IsChecked();
  // The report goes out on the side of the change where tracking is on.
  if (!enabled) TrackAction("Preferences", "Tracking OFF");
  AnalyticsTracker::SetTracking(enabled);
  if (enabled) TrackAction("Preferences", "Tracking ON");
}

// Without a client the method leaves before it touches the panel, which then keeps the visibility
// it had. Otherwise the login state decides it, and the name follows through ShowFacebookUser.
Task<> Preferences::RefreshFacebookUserInfo() {
  FBConnection& facebook = FBConnection::GetInstance();
  // Without a client nobody can be logged in, and the stored token is not even read.
  if (!facebook.IsAvailable()) co_return;
  // If the control is destroyed during the wait, WhileAlive throws OwnerDestroyed, so the lines
  // below never touch a dead object.
  const bool loggedIn = co_await WhileAlive(this, facebook.IsLoggedIn());
  fFacebookPanel.SetVisible(loggedIn);
  if (!loggedIn) co_return;
  // Connected before the load starts, so that an event raised during the load is not missed. The
  // connection removes itself after the first event, so a later lookup has to make its own.
  connect(&facebook, &FBConnection::LoggedInUserInfoEvent, this, &Preferences::ShowFacebookUser,
          Qt::SingleShotConnection);
  co_await WhileAlive(this, facebook.LoadLoggedInUserInfo());
}

void Preferences::ShowFacebookUser(const QString& name) {
  fFacebookUserText.SetText(GetResourceString("PREFERENCES_FACEBOOK_USER").arg(name));
}

void Preferences::FacebookLogoutButtonClickHandler() {
  // The logout runs on by itself and Detach reports its failure. The panel is not hidden here but
  // by the logout event connected in the constructor.
  Detach(FBConnection::GetInstance().Logout(), "Logout, from Preferences::FacebookLogoutButtonClickHandler");
  TrackAction("Preferences", "FacebookSignoutClicked");
}

}  // namespace Kiravo
