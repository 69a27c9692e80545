/*
 * Carries a sign-in panel from its showing to its result. `ShowSignInAsync` prepares the panel and
 * makes it visible; a click then marks it busy and hands the chosen provider to `VxsConnection`,
 * whose `SignInCompleted` signal comes back to `OnSignInCompleted`. Success, failure and the close
 * button all end in `FinishSignIn`, which emits `SignInFinished`. The `kSignUpMandatory` setting
 * links one showing to the next: showing the panel to a new user sets it, and `IsSignUpRequired`
 * reads it.
 */
#include "accounts/sign_in/sign_in_page_control.h"

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/identity/web_authentication_broker.h"
#include "controls/dialogs.h"
#include "platform/deployment.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"
#include "services/target_experiments.h"

namespace Kiravo {
namespace {

constexpr QSizeF kRoomyWindow(720, 720);
constexpr char kCrossCategory[] = "Target_Signup_Page_Cross_Button";
constexpr char kWorkflowCategory[] = "SignInSelectedWorkflow";
constexpr char kLessProminentCross[] = "show_less_prominent_cross_button";
// Reported when no variant is stored, to match the look that `SetCloseButtonVariant` falls back
// to.
constexpr char kMoreProminentCross[] = "show_more_prominent_cross_button";

}  // namespace

SignInPageControl::SignInPageControl() {
  InitializeComponent("accounts/sign_in/sign_in_page_control.qml", Connections());
  FollowWindowSize([this] { OnWindowSizeChanged(); });
}

ConnectionTable SignInPageControl::Connections() {
  using Self = SignInPageControl;
  return {
      Store(SignInConnection::Scroller, fScroller),
      Wire<Button>(SignInConnection::Cancel).On("clicked", &Self::CancelButton_Click),
      Store(SignInConnection::ProgressRing, fProgressRing),
      Store(SignInConnection::Buttons, fButtons),
      Wire<Button>(SignInConnection::Corvane).On("clicked", &Self::OnCorvaneButtonClicked),
      Wire<Button>(SignInConnection::Google).On("clicked", &Self::OnGoogleButtonClicked),
      Wire<Button>(SignInConnection::Facebook).On("clicked", &Self::OnFacebookButtonClicked),
      Wire<Button>(SignInConnection::SignUp).On("clicked", &Self::OnSignUpButtonClicked),
  };
}

void SignInPageControl::SetSocialSignIn(bool google, bool facebook) {
  fGoogleEnabled = google;
  fFacebookEnabled = facebook;
  emit SocialSignInChanged();
}

void SignInPageControl::SetTexts(const QString& heading, const QString& description) {
  fHeadingText = heading;
  fDescriptionText = description;
  emit TextsChanged();
}

void SignInPageControl::SetCloseButtonVariant() {
  fCrossVisible = true;
  // Only the exact less-prominent name turns the flag off; a missing setting reads as "" and gives
  // the prominent look.
  fCrossProminent = GetApplicationSettingsForKey(TargetExperiments::kSignUpCrossKey, "") != kLessProminentCross;
  // `TextsChanged` is also the notify signal of both close button properties, so bindings to them
  // would miss the change without it.
  emit TextsChanged();
}

void SignInPageControl::CollapseCloseButton() {
  fCrossVisible = false;
  emit TextsChanged();
}

void SignInPageControl::OnCorvaneButtonClicked() { OnButtonClicked("CorvaneSignIn", "CorvaneID", "corvane_clicked"); }
void SignInPageControl::OnGoogleButtonClicked() { OnButtonClicked("Google", "Google", "google_clicked"); }
void SignInPageControl::OnFacebookButtonClicked() { OnButtonClicked("Facebook", "facebook", "facebook_clicked"); }
void SignInPageControl::OnSignUpButtonClicked() {
  // `SignInWithProvider` compares with the exact text "CreateAccount" to pick account creation;
  // other provider strings go to `Authorize` unchanged.
  OnButtonClicked("CorvaneSignUp", "CreateAccount", "corvane_signup_clicked");
}

void SignInPageControl::OnButtonClicked(const QString& label, const QString& provider, const QString& analyticsValue) {
  // Busy comes first because `SignInWithProvider` can finish at once for a user already signed in,
  // and the `SetBusy(false)` of that path has to be the last word. The label is also set before
  // the call, as `OnSignInCompleted` reports it.
  SetBusy(true);
  fProviderLabel = label;
  SignInWithProvider(provider);
  TrackAction(kCrossCategory, analyticsValue);
  TrackAction(kWorkflowCategory, analyticsValue);
}

void SignInPageControl::SignInWithProvider(const QString& provider) {
  VxsConnection& connection = VxsConnection::GetInstance();
  if (connection.IsSignedIn()) {
    FinishSignIn(kSucceeded);
    return;
  }
  // Drops the connection of an earlier attempt; otherwise one `SignInCompleted` after two attempts
  // would run the handler twice.
  disconnect(fCompletion);
  fCompletion = connect(&connection, &VxsConnection::SignInCompleted, this,
                        Detaching(this, &SignInPageControl::OnSignInCompleted, "SignInPageControl::OnSignInCompleted"));
  disconnect(fSignOut);
  // A sign-out during the attempt ends it just like a click on the close button, with
  // `kCancelled`.
  fSignOut = connect(&connection, &VxsConnection::SignedOut, this, &SignInPageControl::CancelButton_Click);
  if (provider == "CreateAccount") {
    Detach(connection.CreateAccount(), "CreateAccount, from SignInPageControl::SignInWithProvider");
  } else {
    Detach(connection.Authorize(provider), "Authorize, from SignInPageControl::SignInWithProvider");
  }
}

void SignInPageControl::CancelButton_Click() {
  // A sign-in that still runs must not end the panel a second time.
  disconnect(fCompletion);
  Service<WebAuthenticationBroker>().Cancel();
  FinishSignIn(kCancelled);
  fProviderLabel.clear();
  TrackAction(kWorkflowCategory, "cross_clicked");
  TrackAction(kCrossCategory, "cross_clicked");
}

void SignInPageControl::FinishSignIn(int result) {
  SetBusy(false);
  // Cut before the result goes out, so that a later sign-out does not report `kCancelled` on top
  // of it. `fCompletion` is left to the callers.
  disconnect(fSignOut);
  emit SignInFinished(result);
}

void SignInPageControl::OnWindowSizeChanged() { fScroller.AdaptToWindow(kRoomyWindow); }

void SignInPageControl::SetBusy(bool busy) {
  // Nothing may hold the user while the browser has the sign-in, which they can leave unfinished.
  if (busy && !fCrossVisible) {
    fCrossVisible = true;
    emit TextsChanged();
  }
  // A close button revealed above stays when busy ends, until `CollapseCloseButton` is called
  // again.
  fProgressRing.SetActive(busy);
  fProgressRing.SetVisible(busy);
  SetButtonsEnabled(!busy);
}

void SignInPageControl::SetButtonsEnabled(bool enabled) { fButtons.SetEnabled(enabled); }

// The string tells three outcomes apart: text means success, a null string means failure with the
// network message, and an empty string that is not null means failure without a message. So
// `QString()` opens the dialog and `QString("")` does not.
Task<> SignInPageControl::OnSignInCompleted(QString result) {
  disconnect(fCompletion);
  SetBusy(false);
  if (!result.isEmpty()) {
    TrackAction("SignInWorkflow", fWorkflowSource);
    TrackAction("SignInSuccess", fProviderLabel);
    FinishSignIn(kSucceeded);
    co_return;
  }
  if (result.isNull()) co_await WhileAlive(this, ShowInfoDialog({}, GetResourceString("NoNetworkError")));
  TrackAction("SignInFailed", fProviderLabel);
  FinishSignIn(kFailed);
}

Task<> ShowSignInAsync(SignInPageControl& prompt, QString workflowSource, QString heading, QString description) {
  // After the wait below the panel may be gone and `prompt` dangling, so only this pointer is used
  // from there on.
  const QPointer<SignInPageControl> guarded(&prompt);
  prompt.SetWorkflowSource(workflowSource);
  prompt.SetTexts(heading, description);
  const QString isNewUser = GetApplicationSettingsForKey(SettingKey::kIsNewUser, kNo);
  // The stored demand outranks the new-user flag. A new user without it reaches the last branch,
  // which stores `kYes`; the next showing then stops at this first test.
  if (GetApplicationSettingsForKey(SettingKey::kSignUpMandatory, "") == kYes) {
    prompt.CollapseCloseButton();
  } else if (isNewUser.isEmpty() || isNewUser == kNo) {
    prompt.SetCloseButtonVariant();
    const QString variant = GetApplicationSettingsForKey(TargetExperiments::kSignUpCrossKey, "");
    TrackAction(kCrossCategory, variant.isEmpty() ? kMoreProminentCross : variant);
  } else {
    prompt.CollapseCloseButton();
    SetApplicationSettingsForKey(SettingKey::kSignUpMandatory, kYes);
  }
  prompt.setVisible(true);
  // The panel is already visible while this waits; the social sign-in flags keep their earlier
  // values, false on a fresh panel, until the answer comes.
  const QSet<QString> providers = co_await VxsConnection::GetInstance().GetSocialProvidersAsync();
  if (!guarded) co_return;
  const bool google = providers.contains("google") &&
                      IsConfigured(IdentitySettings::Key::kGoogleAuthorizationEndpoint) &&
                      IsConfigured(IdentitySettings::Key::kGoogleClientId);
  const bool facebook = providers.contains("facebook") && FBConnection::GetInstance().IsAvailable();
  guarded->SetSocialSignIn(google, facebook);
}

Task<> ShowMandatorySignUpAsync(SignInPageControl& prompt) {
  return ShowSignInAsync(prompt, "OnBoardingScreen", GetResourceString("SIGNIN_PAGE_CORVANEID_TEXT"),
                         GetResourceString("SIGNUP_PAGE_DESCRIPTION_TEXT"));
}

Task<bool> ConfirmSignOutAsync() {
  const DialogOptions options{
      .title = GetResourceString("SIGNOUT_POPUP_TITLE"),
      .text = GetResourceString("SIGNOUT_POPUP_DESCRIPTION"),
      .buttons = {GetResourceString("SIGNOUT_POPUP_ACCEPT"), GetResourceString("SIGNOUT_POPUP_DECLINE")},
      .cancelButton = 1};
  const int answer = co_await ShowDialog(options);
  // Only button 0 agrees; declining gives 1, and any other answer also leaves the user signed in.
  if (answer != 0) co_return false;
  VxsConnection::GetInstance().Logout();
  co_return true;
}

bool IsSignUpRequired() {
  // Without this test a stored `kYes` would demand a sign-in that no configured service could
  // provide.
  if (!IdentitySettings::IsSignInConfigured()) return false;
  if (GetApplicationSettingsForKey(SettingKey::kSignUpMandatory, "") != kYes) return false;
  return !VxsConnection::GetInstance().IsSignedIn();
}

// The handler gets each result, not just the first, until the returned connection is cut or the
// panel or receiver is destroyed.
QMetaObject::Connection AddSignInEventHandler(SignInPageControl& prompt, const QObject* receiver,
                                              std::function<void(int)> handler) {
  return QObject::connect(&prompt, &SignInPageControl::SignInFinished, receiver, std::move(handler));
}

}  // namespace Kiravo
