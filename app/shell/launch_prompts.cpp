// Which prompt the main page shows when the user arrives at it.

#include "panels/onboarding/flip_view_control.h"
#include "panels/onboarding/privacy_dialog.h"
#include "panels/prompts/prompts.h"
#include "platform/deployment.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/prompt_schedule.h"
#include "shell/main_page.h"

namespace Kiravo {
namespace {

// The occasions of these prompts are returns to the main page.
constexpr PromptSchedule kRateTheApp = {"Rate_The_App_Session_Count", "Rate_The_App_Last_Build_Version", 4};
constexpr PromptSchedule kMakeAppDefault = {"MAKE_APP_DEFAULT_IAM_SESSION_COUNT_LOCAL_SETTINGS_KEY",
                                            "MAKE_APP_DEFAULT_IAM_LAST_SHOWN_BUILD_LOCAL_SETTINGS_KEY", 5};
/// In the reorder variant, the make-default prompt also greets this many first returns.
constexpr int kEarlyMakeAppDefaultReturns = 2;

bool IsOnline() { return AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent); }

void ShowPrompt(UserControl& overlay, const QString& category) {
  overlay.setVisible(true);
  TrackAction(category, category + "_Shown");
}

}  // namespace

// The onboarding and privacy check is made on each arrival, the other three only on a return from
// another page, so their counts are counts of returns.
void MainPage::ShowLaunchPrompts(NavigationMode mode) {
  ShowOnboardingOrPrivacyNotice();
  if (mode != NavigationMode::kBack) return;
  ShowRateTheAppPromptIfDue();
  ShowBetaInvitationIfDue();
  ShowMakeAppDefaultPromptIfDue();
}

void MainPage::ShowOnboardingOrPrivacyNotice() {
  const QString build = AppUtility::GetAppVersion();
  // A missing or unreadable count is taken as 0, which makes this visit 1 and the user a new one;
  // a stored "4" makes it visit 5. The count grows with each arrival at the page, not with each
  // start of the program.
  const qint64 visits = qint64{GetApplicationSettingsForKey(SettingKey::kAppInstance, "0").toUInt()} + 1;
  const bool isNewUser = visits == 1 || IsNewUser();
  if (isNewUser) {
    SetApplicationSettingsForKey(SettingKey::kIsNewUser, kYes);
    SetApplicationSettingsForKey(SettingKey::kOnboardingShownVersion, build);
  }
  // For a new user the stored version was just set to this build, so isNewUser alone brings up the
  // slides; for others a different stored version does.
  const bool showSlides = isNewUser || GetApplicationSettingsForKey(SettingKey::kOnboardingShownVersion, "") != build;
  fOnboardingOverlay->setVisible(showSlides);
  SetApplicationSettingsForKey(SettingKey::kAppInstance, QString::number(visits));

  // When the slides are shown, the notice is left to RunMakeAppDefaultSequenceAsync, which runs
  // once the onboarding reports its end.
  if (showSlides || !IsPrivacyNoticeDue()) return;
  if (AppUtility::MakeAppDefaultReorderEnabled()) {
    Detach(RunMakeAppDefaultSequenceAsync(), "MainPage::RunMakeAppDefaultSequenceAsync");
  } else {
    Detach(ShowPrivacyDataDialog(), "MainPage::ShowPrivacyDataDialog");
  }
}

void MainPage::ShowRateTheAppPromptIfDue() {
  const bool canBeAnswered =
      IsConfigured(DeploymentKey::kStoreReviewAddress) && IsConfigured(DeploymentKey::kFeedbackMailbox);
  if (!canBeAnswered || kRateTheApp.WasShownForThisBuild()) return;
  // Counting comes before the network check, so a return made offline counts too. If the fourth
  // return is offline, the prompt is not marked as shown and can still appear on the fifth; hence
  // >= and not ==.
  if (kRateTheApp.CountOccasion() >= kRateTheApp.occasionsNeeded && IsOnline()) {
    kRateTheApp.MarkShown();
    ShowPrompt(*fRateTheAppOverlay, kRateTheAppCategory);
  }
  SetApplicationSettingsForKey("Last_Build_Version", AppUtility::GetAppVersion());
}

void MainPage::ShowBetaInvitationIfDue() {
  if (!IsInvitedToBeta() || kBetaInvitation.WasShownForThisBuild()) return;
  if (kBetaInvitation.CountOccasion() >= kBetaInvitation.occasionsNeeded && IsOnline()) {
    kBetaInvitation.MarkShown();
    ShowPrompt(*fBetaOverlay, kBetaInvitationCategory);
  }
}

void MainPage::ShowMakeAppDefaultPromptIfDue() {
  if (kMakeAppDefault.WasShownForThisBuild()) return;
  const int returns = kMakeAppDefault.CountOccasion();
  // In the reorder variant, counts 1 and 2 show the prompt early, 3 and 4 do not, and 5 shows it
  // and marks it for this build. Without the variant, 5 is the first to show it.
  const bool isFinal = returns >= kMakeAppDefault.occasionsNeeded;
  const bool isEarly = returns <= kEarlyMakeAppDefaultReturns && AppUtility::MakeAppDefaultReorderEnabled();
  if (isFinal) kMakeAppDefault.MarkShown();
  if (isFinal || isEarly) ShowPrompt(*fMakeAppDefaultOverlay, kMakeAppDefaultCategory);
}

Task<> MainPage::RunMakeAppDefaultSequenceAsync() {
  const bool confirmed = co_await WhileAlive(this, ShowPrivacyDataDialog());
  if (confirmed) ShowPrompt(*fMakeAppDefaultOverlay, kMakeAppDefaultCategory);
}

}  // namespace Kiravo
