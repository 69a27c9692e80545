#include <QTcpServer>

#include "accounts/campaigns/in_app_message_manager.h"
#include "accounts/identity/vxs_request_sender.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "accounts_test.h"
#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "panels/settings/about_app_page.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace test {
namespace {

using namespace Kiravo;

constexpr char kCampaignPath[] = "/mobile-content/KVO/Windows/IAM/en_US.json";

class Panels : public AccountsTest {
 protected:
  Panels() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
    // The prompts that count the returns to the main page have had their turn in this build.
    SetApplicationSettingsForKey("Rate_The_App_Last_Build_Version", AppUtility::GetAppVersion());
    SetApplicationSettingsForKey("MAKE_APP_DEFAULT_IAM_LAST_SHOWN_BUILD_LOCAL_SETTINGS_KEY",
                                 AppUtility::GetAppVersion());
    for (int kind = 0; kind < int(std::size(kCoachMarks)); ++kind) ShouldShowCoachMark(CoachMarkKind(kind));
    EndImageNavigationHint();
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(0x406080));
    EXPECT_TRUE(picture.save(fPicture));
    fCampaigns.answer = [this](const HttpServer::Request& request) {
      if (request.target != kCampaignPath) return HttpServer::Response{.status = 404};
      return HttpServer::Response{.body = QJsonDocument(fCampaign).toJson()};
    };
    Configure("campaignAddress", fCampaigns.Address());
  }

  /// Opens the picture from the main page, and comes back to the main page once the edit page shows it.
  void ComeBackFromAPicture() {
    fDesktop.pickedFiles << fPicture;
    Click("Open a photo");
    BackFromTheEditPage();
  }

  static void BackFromTheEditPage() {
    ASSERT_TRUE(WaitUntil([] {
      if (CurrentPageType() != kEditPageType) return false;
      const EditPageViewModel& viewModel = Service<EditPageViewModel>();
      return viewModel.HasPicture() && !viewModel.Status()->ImageActivityInProgress();
    }));
    Settle();
    // Also where the page was opened from outside, and shows no Back button.
    Press(Qt::ALT | Qt::Key_Left);
    ASSERT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
    Settle();
  }

  static void OpenSignInFromTheMenu() {
    Click("Settings");
    Click("Sign in");
    Find("Sign in with Corvane");
  }

  const QString fPicture = ScratchPath("lake.jpg");
  HttpServer fCampaigns;
  QJsonObject fCampaign = {{"CampaignToShow", "toggle"},
                           {"TimeGap", 2.9},
                           {"RedirectionUri_MRQ", "https://www.example.org/editor"},
                           {"RedirectionUri_DNM", "https://www.example.org/desktop"},
                           {"UsersToTarget", 1.0},
                           {"MRQHeadlineString", "Go further"},
                           {"DNMHeadlineString", "Your photos, everywhere"},
                           {"MRQContentString", "Layers, text and much more wait in our editor for professionals."},
                           {"DNMContentString", "Organise and edit every photo on your desktop."}};
};

TEST_F(Panels, ACampaignIsShownOnComingBackWhenDueAndNotAgainOnceAccepted) {
  Configure("identityHost", "");
  // A start fetches the campaign and leaves the main page to the user.
  Start();
  Await(InAppMessageManager::GetInstance().ParseCampaign());
  ASSERT_TRUE(WaitUntil([] {
    return GetApplicationSettingsForKey(InAppMessageManager::kStoredCampaignKey, QVariantMap()).contains("timeGap");
  }));
  Settle();
  EXPECT_FALSE(Shows("Go further"));
  ComeBackFromAPicture();
  Find("Go further");
  Screenshot("campaign_editor");
  EXPECT_EQ(fCampaigns.requests.size(), 1);
  Click("No, thanks");
  EXPECT_FALSE(Shows("Go further"));
  EXPECT_EQ(GetApplicationSettingsForKey("IAMCampaignMRQResponse", ""), "IAMCampaignResponseNegative");
  EXPECT_TRUE(fDesktop.actions.contains("InAppMessage: Decision-No,Campaign-MRQ"));

  // Two whole days must pass; the ninth tenth of the third does not count.
  Restart();
  ComeBackFromAPicture();
  EXPECT_FALSE(Shows("Go further"));
  EXPECT_FALSE(Shows("Your photos, everywhere"));
  // Two days of seconds, not of the calendar, which a change of the clocks makes an hour shorter.
  SetApplicationSettingsForKey("IAMCampaignLastShowDate",
                               QDateTime::currentDateTime().addSecs(-2 * 24 * 3600).toString(Qt::ISODate));
  Restart();
  ComeBackFromAPicture();
  Find("Your photos, everywhere");
  Screenshot("campaign_desktop");
  Click("Try it");
  EXPECT_FALSE(Shows("Your photos, everywhere"));
  EXPECT_EQ(fDesktop.launched, QList({QUrl("https://www.example.org/desktop")}));
  // Nobody can sign in, so nothing opened the credential store.
  Settle();
  EXPECT_TRUE(fDesktop.secretsRead.isEmpty());

  // A positive answer holds for good; the other campaign alone is left.
  SetApplicationSettingsForKey("IAMCampaignDnmResponse", "IAMCampaignResponsePositive");
  SetApplicationSettingsForKey("IAMCampaignLastShowDate", "not a date");
  Restart();
  ComeBackFromAPicture();
  EXPECT_FALSE(Shows("Go further"));
  SetApplicationSettingsForKey("IAMCampaignLastShowDate", "");
  Restart();
  // Offline, the due campaign waits: its page could not be opened.
  fDesktop.online = false;
  ComeBackFromAPicture();
  EXPECT_FALSE(Shows("Go further"));
  fDesktop.online = true;
  ComeBackFromAPicture();
  Find("Go further");
}

TEST_F(Panels, ACampaignWaitsWhileTheFirstRunSlidesAreShown) {
  Configure("identityHost", "");
  SetApplicationSettingsForKey("OnBoarding_Screen_Shown_Last_Version", "");
  Start();
  Find("Next");
  ASSERT_TRUE(WaitUntil([&] { return !fCampaigns.requests.isEmpty(); }));
  // A picture from outside leads past the slides to the edit page, and back to them.
  Application().Activate({fPicture});
  BackFromTheEditPage();
  Find("Next");
  Settle();
  Settle();
  EXPECT_FALSE(Shows("Go further"));
}

TEST_F(Panels, AStoredCampaignWaitsForTheServerAndOpensOnlyWebPages) {
  Configure("identityHost", "");
  fCampaign["CampaignToShow"] = "MRQ";
  fCampaign["RedirectionUri_MRQ"] = "file:///etc/passwd";
  Start();
  ComeBackFromAPicture();
  Find("Go further");
  Click("Try it");
  EXPECT_TRUE(fDesktop.launched.isEmpty());
  EXPECT_TRUE(GetApplicationSettingsForKey("IAMServerConfigurationParams", QVariantMap()).contains("timeGap"));

  // The server has nothing now: the stored campaign stays, but nothing is shown once it was answered.
  fCampaign = {{"error", 1}};
  SetApplicationSettingsForKey("IAMCampaignLastShowDate", "");
  SetApplicationSettingsForKey("IAMCampaignMRQResponse", "");
  Restart();
  ComeBackFromAPicture();
  Find("Go further");
}

TEST_F(Panels, ASignedOutUserIsOfferedTheSignInAndAnAnswerThatIsNoneIsNegative) {
  fCampaign["CampaignToShow"] = "1";
  Start();
  ComeBackFromAPicture();
  Click("Try it");
  Find("Sign in with Corvane");
  EXPECT_FALSE(Shows("Go further"));
  Click("Close");
  EXPECT_FALSE(Shows("Sign in with Corvane"));
  EXPECT_EQ(GetApplicationSettingsForKey("IAMCampaignMRQResponse", ""), "IAMCampaignResponseNegative");
  EXPECT_TRUE(fDesktop.actions.contains("InAppMessage: Login failure"));
}

TEST_F(Panels, ASignedInUserReachesTheCampaignThroughAJumpToken) {
  fCampaign["CampaignToShow"] = "MRQ";
  Start();
  ComeBackFromAPicture();
  Find("Go further");
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  fDesktop.launched.clear();
  Click("Try it");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  EXPECT_EQ(fDesktop.launched, QList({QUrl("https://www.example.org/jump?once=1")}));
  EXPECT_EQ(IdentityService::FormOf(fIdentity.RequestsTo("/vxs/jumptoken/v1")[0])
                .queryItemValue("target_redirect_uri", QUrl::FullyDecoded),
            "https://www.example.org/editor");
  EXPECT_EQ(GetApplicationSettingsForKey("IAMCampaignMRQResponse", ""), "IAMCampaignResponsePositive");
  Settle();
  EXPECT_FALSE(Shows("Go further"));
}

TEST_F(Panels, TheSignInPanelEndsOnceAndTheMenuFollowsTheSignIn) {
  Configure("campaignAddress", "");
  fIdentity.override["/vxs/social/providers"] = {.body =
                                                     R"([{"providerName": "google"}, {"providerName": "facebook"}])"};
  Configure("googleClientId", "google-client");
  Configure("googleAuthorizationEndpoint", "https://accounts.example/auth");
  Start();
  OpenSignInFromTheMenu();
  // The providers come from the service, which a loaded machine may answer late.
  EXPECT_TRUE(WaitUntil([&] { return Shows("Continue with Google"); }));
  EXPECT_FALSE(Shows("Continue with Facebook"));
  Screenshot("sign_in_panel");
  Resize(900, 600);
  Screenshot("sign_in_panel_small");

  // The browser is open; the user gives up, and the sign-in that still waits ends nothing more.
  Click("Sign in with Corvane");
  ASSERT_EQ(fDesktop.launched.size(), 1);
  Click("Close");
  EXPECT_FALSE(Shows("Sign in with Corvane"));
  EXPECT_FALSE(Connection().ContinueRedirect(QUrl(
      LaunchedQueryItem("redirect_uri") + "?code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")))));
  EXPECT_THAT(fDesktop.actions, testing::Contains("SignInSelectedWorkflow: cross_clicked"));

  // The browser hands the return to the program, which gives it to the instance that runs.
  OpenSignInFromTheMenu();
  Click("Sign in with Corvane");
  Application().Activate(
      {LaunchedQueryItem("redirect_uri") + "?code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state"))});
  ASSERT_TRUE(WaitUntil([] { return !Shows("Sign in with Corvane"); }));
  Click("Settings");
  Find("Ada Lovelace");
  EXPECT_TRUE(Shows("ada@example.org"));
  EXPECT_FALSE(Shows("Sign in"));
  Screenshot("menu_signed_in");
  Click("Sign out");
  Click("Sign out");
  Click("Settings");
  Find("Sign in");
  EXPECT_FALSE(Shows("Ada Lovelace"));
  EXPECT_TRUE(fDesktop.secrets.isEmpty());
}

TEST_F(Panels, TheMenuShowsTheProfileThatARenewedTokenBrought) {
  Configure("campaignAddress", "");
  Start();
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  // The token runs out; its renewal, which replays the request that met the refusal, brings the new name quietly.
  fIdentity.profile["name"] = "Ada King";
  fIdentity.validToken = "expired";
  bool answered = false;
  QObject::connect(&Connection(), &VxsConnection::JumpTokenReceived, [&] { answered = true; });
  Connection().GetJumpToken("https://www.example.org/offer");
  ASSERT_TRUE(WaitUntil([&] { return answered; }));
  Click("Settings");
  Find("Ada King");
  EXPECT_FALSE(Shows("Ada Lovelace"));
}

TEST_F(Panels, AFailedSignInSaysSoAndLeavesAWindowThatWorks) {
  Configure("campaignAddress", "");
  VxsRequestSender::GetInstance().attemptTimeout = std::chrono::milliseconds(300);
  fIdentity.override["/vxs/token/v1"] = {.body = "{\"access_token\""};
  Start();
  OpenSignInFromTheMenu();
  Click("Sign in with Corvane");
  ReturnFromBrowser("code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
  Find("There is no internet connection.");
  Screenshot("sign_in_failed");
  Click("OK");
  EXPECT_FALSE(Shows("Sign in with Corvane"));
  EXPECT_TRUE(fDesktop.actions.contains("SignInFailed: CorvaneSignIn"));
  Click("Settings");
  Find("Preferences");
}

TEST_F(Panels, TheUsOnlyLinkIsShownInTheUnitedStatesAndToItsSignedInUsers) {
  constexpr char kUsOnlyLink[] = "Do not sell my personal information";
  Configure("campaignAddress", "");
  Configure("websiteAddress", "https://www.example/");
  QLocale::setDefault(QLocale("ja_JP"));
  fIdentity.profile["countryCode"] = "US";
  Start();
  const auto showsLinkInAbout = [&] {
    Click("Settings");
    Click("About Kiravo");
    const bool shows = Shows(kUsOnlyLink);
    Click("Close");
    return shows;
  };
  EXPECT_FALSE(showsLinkInAbout());
  EXPECT_FALSE(SignIn().isEmpty());
  EXPECT_TRUE(showsLinkInAbout());

  Connection().Logout();
  EXPECT_FALSE(showsLinkInAbout());
  fIdentity.profile["countryCode"] = "GB";
  EXPECT_FALSE(SignIn().isEmpty());
  EXPECT_FALSE(showsLinkInAbout());
  // A user of any country, on a device of the United States.
  QLocale::setDefault(QLocale("en_US"));
  EXPECT_TRUE(showsLinkInAbout());
}

TEST_F(Panels, TheAboutPageMakesTheConnectionInTheUnitedStatesToo) {
  const AboutAppPage about;
  Settle();
  EXPECT_TRUE(fDesktop.secretsRead.contains(VxsConnection::kAccessTokenResource));
}

TEST_F(Panels, NoEntryAndNoRequestWithoutAService) {
  Configure("identityHost", "");
  Configure("campaignAddress", "");
  QLocale::setDefault(QLocale("ja_JP"));
  Start();
  Click("Settings");
  Find("Preferences");
  EXPECT_FALSE(Shows("Sign in"));
  Click("About Kiravo");
  Click("Close");
  ComeBackFromAPicture();
  EXPECT_FALSE(Shows("Go further"));
  EXPECT_TRUE(fIdentity.RequestsTo("/").isEmpty());
  EXPECT_TRUE(fCampaigns.requests.isEmpty());
  EXPECT_TRUE(fDesktop.secretsRead.isEmpty());
}

}  // namespace
}  // namespace test
