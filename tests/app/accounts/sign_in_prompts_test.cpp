/*
 * Drives the sign-in panel through the program's own pages, against a desktop and an identity
 * service that the fixture stands in for. The usual path is a click that brings up the panel, a
 * launched browser address whose state value is handed back with a code, and a wait until the
 * panel has gone. Settings and service addresses are stored before the start, because they decide
 * whether a page asks for a sign-in, offers one or leaves it out. Later checks read what the run
 * left behind: settings, reported actions, stored secrets and recorded requests.
 */
#include <QDir>

#include "accounts/facebook/fb_connection.h"
#include "accounts/facebook/share_renditions.h"
#include "accounts/identity/credential_store.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "accounts_test.h"
#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "platform/failures.h"
#include "services/application_settings.h"
#include "xaml/xaml_type.h"

namespace test {
namespace {

using namespace Kiravo;

/// A Facebook client on which the user has logged in before.
class LoggedInFacebook : public FacebookSession {
 public:
  bool CanLogIn() const override { return true; }
  // An empty optional, not an empty string, stands for the logged-out state here, while UserName
  // answers with an empty string.
  std::optional<QString> AccessToken() const override {
    return loggedIn ? std::optional<QString>("fb-token") : std::nullopt;
  }
  bool IsLoggedIn() const override { return loggedIn; }
  QString UserName() const override { return loggedIn ? "Ada Lovelace" : QString(); }
  // Assigns and returns in one expression, so the task yields true whatever name or permissions
  // were passed in.
  Task<bool> LogIn(QString, QStringList) override { co_return loggedIn = true; }
  Task<> LogOut() override {
    loggedIn = false;
    co_return;
  }
  Task<> RefreshAccessToken() override { co_return; }

  // The one piece of state in this session: token, name and login answer derive from it, so LogOut
  // changes them together.
  bool loggedIn = true;
};

/// The sign-in as the pages offer it: from their menus, after a sign-out, and to a user who has to sign in.
class SignInPrompts : public AccountsTest {
 protected:
  // Runs before any test body, so these settings are in place when a test calls Start.
  SignInPrompts() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
  }

  static EditPageViewModel& ViewModel() { return Service<EditPageViewModel>(); }

  /// Starts on a picture, with every hint seen, and waits until the engine shows it.
  void OpenPicture() {
    // The answer is dropped on purpose: asking about a hint is what marks it as seen, so none
    // covers the page later.
    for (int kind = 0; kind < int(std::size(kCoachMarks)); ++kind) {
      ShouldShowCoachMark(CoachMarkKind(kind));
    }
    EndImageNavigationHint();
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(0x406080));
    const QString path = ScratchPath("lake.jpg");
    // A failed ASSERT leaves this helper only, and the calling test runs on, so look at the first
    // failure reported when several follow.
    ASSERT_TRUE(picture.save(path));
    Start({path});
    Find("picture");
    // Having a picture is not enough, since the engine may still be working on it; both conditions
    // must hold before a test clicks a tool.
    ASSERT_TRUE(WaitUntil([] { return ViewModel().HasPicture() && !ViewModel().Status()->ImageActivityInProgress(); }));
    Settle();
  }

  /// Returns from the browser with a code for the sign-in that the panel started.
  void SignInOnThePanel() {
    // Without this, an address left from an earlier sign-in would end the wait below at once, and
    // its old state value would be sent back.
    fDesktop.launched.clear();
    Click("Sign in with Corvane");
    ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
    // The state has to match the sign-in that is waiting, so it is read from the launched address,
    // and encoded so that reserved characters survive in the query.
    ReturnFromBrowser("code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
    ASSERT_TRUE(WaitUntil([] { return !Shows("Sign in with Corvane"); }));
  }
};

TEST_F(SignInPrompts, TheEditPageSignsInAndOutFromItsMenu) {
  OpenPicture();
  Resize(900, 600);
  Click("Settings");
  Find("Sign in");
  Screenshot("edit_menu_signed_out");
  Click("Sign in");
  Find("Sign in with Corvane");
  EXPECT_TRUE(ViewModel().Account()->SignInPageVisibility());
  Screenshot("edit_sign_in_panel");
  Click("Close");
  EXPECT_FALSE(Shows("Sign in with Corvane"));
  EXPECT_FALSE(ViewModel().Account()->SignInPageVisibility());
  EXPECT_TRUE(fDesktop.actions.contains("Target_Signup_Page_Cross_Button: show_more_prominent_cross_button"));

  Click("Settings");
  Click("Sign in");
  SignInOnThePanel();
  // Waits rather than checks, because the panel can be gone before this action has been reported.
  EXPECT_TRUE(WaitUntil([&] { return fDesktop.actions.contains("SignInWorkflow: EditPage"); }));
  Click("Settings");
  Find("Ada Lovelace");
  EXPECT_FALSE(Shows("Sign in"));
  Screenshot("edit_menu_signed_in");

  // Declining keeps the user and the menu.
  Click("Sign out");
  Find("You can sign in again at any time.");
  Screenshot("edit_sign_out_question");
  Click("Cancel");
  EXPECT_TRUE(Connection().IsSignedIn());
  EXPECT_TRUE(Shows("Ada Lovelace"));

  // A user who has to have an account is asked again at once, and cannot put it off.
  SetApplicationSettingsForKey("SignUp_Mandatory", "Yes");
  // The first click is on the menu entry and the second on the button of the question that it
  // brings up.
  Click("Sign out");
  Click("Sign out");
  Find("Sign in with Corvane");
  EXPECT_FALSE(Connection().IsSignedIn());
  EXPECT_FALSE(Shows("Close"));
  Screenshot("edit_sign_up_required");
  Press(Qt::Key_Escape);
  EXPECT_TRUE(Shows("Sign in with Corvane"));
  SignInOnThePanel();
  EXPECT_TRUE(Connection().IsSignedIn());
  EXPECT_TRUE(ViewModel().HasPicture());
}

TEST_F(SignInPrompts, AToolThatWaitsForTheSignInOpensOnceItSucceeds) {
  SetApplicationSettingsForKey("SignUp_Mandatory", "Yes");
  OpenPicture();
  Resize(900, 600);
  Click("Crop");
  Find("Sign in with Corvane");
  EXPECT_FALSE(ViewModel().OpenTool() == EditTool::Crop);
  // The panel took the place of the tool; the view model remembers which one to open after a
  // successful sign-in.
  EXPECT_EQ(ViewModel().PendingSignInAction, SignInAction::kCrop);

  // The service refuses the code: the page says so, and the tool still waits.
  fIdentity.override["/vxs/token/v1"] = {.status = 400, .body = R"({"error": "invalid_grant"})"};
  fDesktop.launched.clear();
  Click("Sign in with Corvane");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  ReturnFromBrowser("code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
  Find("There is no internet connection.");
  Click("OK");
  // A second message follows the first, and the panel closes once both are dismissed.
  Find("Sign-in failed");
  Screenshot("edit_sign_in_failed");
  Click("OK");
  EXPECT_FALSE(Shows("Sign in with Corvane"));
  EXPECT_FALSE(ViewModel().OpenTool() == EditTool::Crop);
  EXPECT_EQ(ViewModel().PendingSignInAction, SignInAction::kCrop);

  // Drops the refusal, so the identity service gives its normal answer to the next code.
  fIdentity.override.clear();
  Click("Crop");
  SignInOnThePanel();
  // The tool opens without a further click, which shows that the remembered action was carried
  // out.
  ASSERT_TRUE(WaitUntil([] { return ViewModel().OpenTool() == EditTool::Crop; }));
  EXPECT_EQ(ViewModel().PendingSignInAction, SignInAction::kNone);
  // Signed in, nothing waits any more.
  Click("Looks");
  ASSERT_TRUE(WaitUntil([] { return ViewModel().OpenTool() == EditTool::Looks; }));
}

TEST_F(SignInPrompts, ASaveThatWaitsForTheSignInCountsAsAPressOfSave) {
  SetApplicationSettingsForKey("SignUp_Mandatory", "Yes");
  OpenPicture();
  Click("Save");
  Find("Sign in with Corvane");
  EXPECT_EQ(ViewModel().PendingSignInAction, SignInAction::kSave);
  EXPECT_EQ(GetApplicationSettingsForKey("imageSaveCount", 0), 1);
  SignInOnThePanel();
  // The file picker is the sign that the save went on after the sign-in; the count below must
  // still be 1, not 2.
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.pickersShown.isEmpty(); }));
  EXPECT_EQ(GetApplicationSettingsForKey("imageSaveCount", 0), 1) << "the same press";
}

TEST_F(SignInPrompts, TheMainPageAsksAUserWhoHasToSignInAtEveryVisit) {
  SetApplicationSettingsForKey("SignUp_Mandatory", "Yes");
  Start();
  Resize(900, 600);
  Find("Sign in with Corvane");
  EXPECT_FALSE(Shows("Close"));
  Screenshot("main_sign_up_required");
  SignInOnThePanel();
  Settle();
  EXPECT_FALSE(Shows("Sign in with Corvane"));

  Click("Settings");
  Click("Sign out");
  Click("Sign out");
  Find("Sign in with Corvane");
  EXPECT_FALSE(Shows("Close"));
}

TEST_F(SignInPrompts, TheCloseButtonFollowsTheUserAndTheVariant) {
  // A null action means that no report about the close button is expected for that row.
  struct Case {
    const char* isNewUser;
    const char* mandatory;
    const char* variant;
    bool closes;
    bool prominent;
    const char* action;
  };
  const Case cases[] = {
      {"No", "", "", true, true, "show_more_prominent_cross_button"},
      {"No", "", "show_less_prominent_cross_button", true, false, "show_less_prominent_cross_button"},
      {"", "", "", true, true, "show_more_prominent_cross_button"},
      {"No", "Yes", "", false, true, nullptr},
      // A new user who sees the panel has to sign in from now on.
      {"Yes", "", "", false, true, nullptr},
  };
  Start();
  for (const Case& test : cases) {
    // All three settings are written for each row, since a row can change them: the last one
    // starts with an empty SignUp_Mandatory and ends with "Yes".
    SetApplicationSettingsForKey("Is_New_User", test.isNewUser);
    SetApplicationSettingsForKey("SignUp_Mandatory", test.mandatory);
    SetApplicationSettingsForKey("KVO_TARGET_SHOW_CROSS_BUTTON_ON_SIGNUP_PAGE_LOCAL_SETTINGS_KEY", test.variant);
    fDesktop.actions.clear();
    const auto panel = Application().GetXamlType("Tavrik.Controls.SignInPageControl")->ActivateInstance();
    // A cast to a reference throws if the type name produced some other control, so the test
    // cannot go on with a wrong object.
    auto& prompt = dynamic_cast<SignInPageControl&>(*panel);
    Await(ShowSignInAsync(prompt, "MainPage", "Heading", "Description"));
    SCOPED_TRACE(std::string(test.isNewUser) + "/" + test.mandatory + "/" + test.variant);
    EXPECT_EQ(prompt.property("isCancelButtonVisible").toBool(), test.closes);
    // Prominence means nothing without a button, so the value in the rows that do not close is
    // never read.
    if (test.closes) {
      EXPECT_EQ(prompt.property("isCancelButtonProminent").toBool(), test.prominent);
    }
    if (test.action) {
      const QString action = QString("Target_Signup_Page_Cross_Button: ") + test.action;
      EXPECT_TRUE(WaitUntil([&] { return fDesktop.actions.contains(action); }));
    }
    // Gives a late or repeated report time to arrive; otherwise a count of 0 or 1 could pass too
    // early.
    Settle();
    EXPECT_EQ(fDesktop.actions.filter("Target_Signup_Page_Cross_Button").size(), test.action ? 1 : 0);
    EXPECT_EQ(GetApplicationSettingsForKey("SignUp_Mandatory", ""), test.closes ? "" : "Yes");
  }
}

TEST_F(SignInPrompts, WithoutAServiceTheEditPageOffersNoSignIn) {
  // With no identity host the mandatory setting has no effect, so Crop opens straight away.
  Configure("identityHost", "");
  SetApplicationSettingsForKey("SignUp_Mandatory", "Yes");
  OpenPicture();
  Click("Crop");
  ASSERT_TRUE(WaitUntil([] { return ViewModel().OpenTool() == EditTool::Crop; }));
  Click("Settings");
  Find("Preferences");
  EXPECT_FALSE(Shows("Sign in"));
  EXPECT_FALSE(Shows("Share to Facebook"));
  Settle();
  EXPECT_TRUE(fIdentity.RequestsTo("/").isEmpty());
  EXPECT_TRUE(fDesktop.secretsRead.isEmpty());
}

TEST_F(SignInPrompts, AMenuWithoutTheUsersNameAsksForANewTokenOnce) {
  CredentialStore& store = Service<CredentialStore>();
  Await(store.SaveCredential("KVO_YARROW", "ada@example.org", "token-0"));
  Await(store.SaveCredential("KVO_YARROW_REFRESH", "ada@example.org", "refresh-0"));
  // The stored token is still accepted, so the one refresh expected below comes from the missing
  // name and not from a refusal.
  fIdentity.validToken = "token-0";
  Start();
  Click("Settings");
  Find("Ada Lovelace");
  EXPECT_FALSE(Shows("Sign in"));
  // Filters by grant type, because codes from the browser are exchanged at the same path.
  const auto refreshes = [&] {
    return std::ranges::count_if(fIdentity.RequestsTo("/vxs/token/v1"), [](const HttpServer::Request& request) {
      return IdentityService::FormOf(request).queryItemValue("grant_type") == "refresh_token";
    });
  };
  EXPECT_EQ(refreshes(), 1);
}

TEST_F(SignInPrompts, TheEditPageSharesToFacebookThroughItsPanel) {
  Configure("facebookAppId", "fb-app");
  // Stored so that the sign-out at the end has something to remove.
  Await(Service<CredentialStore>().SaveCredential("FacebookInApp", "FacebookInApp", "fb-token"));
  FBConnection::GetInstance().UseSession(std::make_unique<LoggedInFacebook>());
  OpenPicture();
  Resize(900, 600);
  Click("Share to Facebook");
  Find("Add Caption");
  Screenshot("edit_share_to_facebook");
  EXPECT_TRUE(ViewModel().Account()->FbDialogVisibility());
  EXPECT_EQ(GetApplicationSettingsForKey("imageSaveCount", 0), 1);
  EXPECT_TRUE(fDesktop.actions.contains("SaveShare: Facebook"));
  const QStringList renditions = QDir(ShareRenditionFolder()).entryList({"*2048_Edited.jpg"});
  ASSERT_EQ(renditions.size(), 1);
  // The file name is the share id followed by a suffix of 15 characters; cutting that off leaves
  // the id to be checked.
  EXPECT_TRUE(IsShareId(renditions[0].chopped(QString("2048_Edited.jpg").size())));
  // The picture keeps its 600 by 400 pixels: the 2048 in the name does not enlarge a smaller one.
  EXPECT_EQ(QImage(ShareRenditionFolder() + renditions[0]).size(), QSize(600, 400));
  Click("Cancel");
  EXPECT_FALSE(ViewModel().Account()->FbDialogVisibility());
  EXPECT_FALSE(Shows("Add Caption"));

  // The preferences show the account, and sign out of it.
  Click("Settings");
  Click("Preferences");
  Find("Signed in as Ada Lovelace");
  Resize(1200, 1000);
  Screenshot("preferences_facebook");
  Click("Sign out of Facebook");
  ASSERT_TRUE(WaitUntil([] { return !Shows("Signed in as Ada Lovelace"); }));
  EXPECT_FALSE(fDesktop.secrets.contains("FacebookInApp"));
  EXPECT_TRUE(fDesktop.actions.contains("Preferences: FacebookSignoutClicked"));
}

TEST_F(SignInPrompts, TheProgramTakesOnlyItsOwnReturnForTheGoogleSignInThatWaits) {
  HttpServer google;
  google.answer = [](const HttpServer::Request&) {
    return HttpServer::Response{.body = R"({"access_token": "g-access", "id_token": "g-id"})"};
  };
  Configure("googleClientId", "google-client");
  Configure("googleAuthorizationEndpoint", google.Address() + "/auth");
  Configure("googleTokenEndpoint", google.Address() + "/token");
  fIdentity.override["/vxs/social/v1/native"] = {.body = R"({"token": "vxs code"})"};
  Start();
  // Returns that no sign-in waits for, or that are malformed, only bring the window up.
  Application().Activate({"kiravo:/oauth2redirect?code=early&state=none"});
  Application().Activate({"kiravo:/oauth2redirect?%%&=&state"});
  Settle();
  EXPECT_EQ(CurrentPageType(), "Kiravo.MainPage");

  // Detached because Authorize waits for the browser's return, which this same test has to send
  // further down.
  Detach(Connection().Authorize("Google"), "Authorize");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  // The genuine state goes into the foreign addresses too, so nothing but the address itself can
  // make the program turn them down.
  const QByteArray state = QUrl::toPercentEncoding(LaunchedQueryItem("state"));
  EXPECT_FALSE(fDesktop.secrets.value("code_verifier").isEmpty());
  // The right path under another scheme is somebody else's address.
  Application().Activate({"https://attacker.example/oauth2redirect?code=forged&state=" + state});
  Application().Activate({"other:/oauth2redirect?code=forged&state=" + state});
  Settle();
  // No code was exchanged, and the sign-in goes on waiting, as the genuine return below shows.
  EXPECT_TRUE(google.requests.isEmpty());

  Application().Activate({"kiravo:/oauth2redirect?code=4/a&state=" + state});
  ASSERT_TRUE(WaitUntil([&] { return Connection().IsSignedIn(); }));
  // Exactly one exchange: the launched browser address is only recorded by the desktop and never
  // reaches this server.
  ASSERT_EQ(google.requests.size(), 1);
  // The verifier proved the code once and is gone.
  EXPECT_FALSE(fDesktop.secrets.contains("code_verifier"));
  EXPECT_FALSE(fDesktop.secrets.contains("state"));
}

}  // namespace
}  // namespace test
