/*
 * Implements the cards that ask the user for something. Each constructor connects its markup's
 * elements to handlers while loading the markup; a handler records the answer for analytics where
 * the card has a category, starts what was asked for and collapses the card.
 */
#include "panels/prompts/prompts.h"

#include "controls/web_view.h"
#include "panels/prompts/connection_ids.h"
#include "platform/deployment.h"
#include "platform/desktop/launcher.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/feedback.h"
#include "services/localized_strings.h"

namespace Kiravo {

RateTheAppControl::RateTheAppControl() {
  // Store keeps the rating element in a member because the submit handler reads it later; the
  // buttons are only wired to their handlers.
  ConnectionTable connections = {
      Wire<Button>(RateTheAppConnection::Cancel).On("clicked", &RateTheAppControl::RateTheAppCancelClicked),
      Store(RateTheAppConnection::Rating, fRating),
      Wire<Button>(RateTheAppConnection::Submit).On("clicked", &RateTheAppControl::RateTheAppSubmitClicked),
  };
  InitializeComponent("panels/prompts/rate_the_app.qml", std::move(connections));
}

void RateTheAppControl::RateTheAppCancelClicked() {
  TrackAction(kRateTheAppCategory, "Cancel:Clicked");
  Collapse();
}

Task<> RateTheAppControl::RateTheAppSubmitClicked() {
  constexpr double kHighestLowRating = 3;
  TrackAction(kRateTheAppCategory, "Yes:Clicked");
  // A rating of 3 or less asks for feedback by mail, and anything above, such as 4, opens the
  // store's review page.
  if (fRating.Value() <= kHighestLowRating) {
    // The card collapses only after this task has ended, whereas the review page is opened without
    // waiting.
    co_await WhileAlive(this, AppUtility::SendFeedbackEmail(GetResourceString("SEND_FEEDBACK_EMAIL_SUBJECT")));
  } else {
    AppUtility::OpenStoreReview();
  }
  Collapse();
}

MakeAppDefaultControl::MakeAppDefaultControl() {
  ConnectionTable connections = {
      Wire<Button>(MakeAppDefaultConnection::Cancel).On("clicked", &MakeAppDefaultControl::MakeAppDefaultCancelClicked),
      Wire<Button>(MakeAppDefaultConnection::Submit).On("clicked", &MakeAppDefaultControl::MakeAppDefaultSubmitClicked),
  };
  InitializeComponent("panels/prompts/app_default.qml", std::move(connections));
}

void MakeAppDefaultControl::MakeAppDefaultCancelClicked() {
  TrackAction(kMakeAppDefaultCategory, "Cancel:Clicked");
  Collapse();
}

// Opens the system's settings for default applications, where the user makes the choice; nothing
// here learns the result.
void MakeAppDefaultControl::MakeAppDefaultSubmitClicked() {
  TrackAction(kMakeAppDefaultCategory, "Yes:Clicked");
  Service<Launcher>().LaunchDefaultAppsSettings();
  Collapse();
}

BetaUserControl::BetaUserControl() {
  InitializeComponent("panels/prompts/beta_user.qml",
                      {Store(BetaUserConnection::Page, fWebView)
                           .On("ScriptNotify", &BetaUserControl::GetBetaUsers_WebView_ScriptNotify)});
  // The page gets the locale as a query, so its address reads BetaUserGetterPage.html?locale= and
  // the server's locale.
  QUrl page = Package::ResourceUrl("pages/BetaUserGetterPage.html");
  page.setQuery("locale=" + AppUtility::GetServerLocale());
  // Comes after InitializeComponent, which sets fWebView and connects ScriptNotify, so an answer
  // from the page finds its handler in place.
  fWebView->Navigate(page);
}

void BetaUserControl::GetBetaUsers_WebView_ScriptNotify(const QString& answer) {
  // The page may send other messages; those neither count as an answer nor close the card. The two
  // accepted words also form the action's name, such as "Yes:Clicked".
  if (answer != "Yes" && answer != "Cancel") return;
  TrackAction(kBetaInvitationCategory, answer + ":Clicked");
  if (answer == "Yes") Service<Launcher>().LaunchUri(QUrl(DeploymentSetting(DeploymentKey::kBetaSignUpAddress)));
  Collapse();
}

DownloadKvoControl::DownloadKvoControl() {
  // The close button is wired straight to the inherited Collapse, so closing this card is not
  // tracked here.
  InitializeComponent("panels/prompts/download_kvo.qml",
                      {Wire<Button>(DownloadConnection::Close).On("clicked", &UserControl::Collapse)});
}

}  // namespace Kiravo
