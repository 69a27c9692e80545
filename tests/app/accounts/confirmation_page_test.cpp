/*
 * Tests the sign-in that the service interrupts to have the user confirm something on a page shown
 * in a dialog. The fixture makes the native social path answer with recoverable_user, serves the
 * page and starts the sign-in; a test then clicks in the dialog or lets the page submit itself.
 * The outcome is read from fSignInResults, where a name means success, an empty string a cancel
 * and a null string a failure. Two tests at the end of the flow check the address rules without
 * starting the application.
 */
#include "accounts/identity/vxs_user_info_dialog.h"
#include "accounts_test.h"
#include "controls/dialogs.h"
#include "platform/failures.h"
#include "xaml/xaml_error.h"
#include "xaml/xaml_type.h"

namespace test {
namespace {

using namespace Kiravo;

// Names under .example are reserved, so the tests rely on the address being recognised and not on
// a page behind it.
constexpr char kRedirectHost[] = "done.identity.example";

/// A sign-in through Google that the identity service wants confirmed on its own page.
class ConfirmationPage : public AccountsTest {
 protected:
  ConfirmationPage() {
    SkipFirstRun();
    Configure("identityRedirectHost", kRedirectHost);
    // This answer is what leads the application on to /vxs/authorize instead of straight to a
    // token.
    fIdentity.override["/vxs/social/v1/native"] = {.status = 400, .body = R"({"error_type": "recoverable_user"})"};
  }

  /// The service's page, whose form the user sends; `onload` sends it at once.
  void ServePage(const QByteArray& formTarget, const QByteArray& onload = {}) {
    // Answer compares whole paths, so this does not replace the "/vxs/authorize/v1" page of the
    // ordinary sign-in.
    fIdentity.override["/vxs/authorize"] = {
        .body = "<html><body style='font: 16px sans-serif' onload=\"" + onload +
                "\"><h2>One more step</h2><p>Accept the terms of use to finish signing in.</p>"
                "<form method='post' action='" +
                formTarget +
                "'><input type='hidden' name='accepted' value='yes'>"
                "<button type='submit'>Accept</button></form></body></html>",
        .headers = {{"Content-Type", "text/html; charset=utf-8"}}};
  }

  /// Starts the sign-in with a token that Google gave.
  void SignInWithGoogle() {
    Start();
    VxsConnection& connection = RestoredConnection();
    QObject::connect(&connection, &VxsConnection::SignInCompleted, &connection,
                     [this](const QString& name) { fSignInResults << name; });
    // Not awaited, because the test may have to act on the page before the sign-in can end.
    Detach(connection.SignInWithSocialProvider(SocialProvider::GOOGLE, "g-id"), "SignInWithSocialProvider");
  }

  /// Waits for the dialog and its page.
  static QQuickItem& LoadedPage() {
    // The item can be found before its page has loaded, so the progress must reach 100 before a
    // test takes a picture or clicks.
    QQuickItem& page = Find("servicePage");
    EXPECT_TRUE(WaitUntil([&] { return page.property("loadProgress").toInt() == 100; }));
    Settle();
    return page;
  }

  // Without a result in time this gives a null string, just as a failed sign-in does; the failed
  // expectation tells the two apart.
  QString Result() {
    EXPECT_TRUE(WaitUntil([&] { return !fSignInResults.isEmpty(); }));
    return fSignInResults.value(0);
  }
};

TEST_F(ConfirmationPage, TheFormOnTheServicesPageEndsAtItsRedirectHostAndSignsIn) {
  // The first address of the form mentions the redirect host without being it; the service then sends the page on.
  ServePage("/vxs/confirm?next=https://done.identity.example/", "document.forms[0].submit()");
  // The reply holds two codes, and the first one is to be used. Its x%2Fyz must be decoded to x/yz
  // before it is put into the token request, or the form would carry a doubly escaped value.
  fIdentity.override["/vxs/confirm"] = {
      .status = 302, .headers = {{"Location", "https://done.identity.example/end?state=1&code=x%2Fyz&code=second"}}};
  SignInWithGoogle();
  EXPECT_EQ(Result(), "Ada Lovelace");

  const auto pages = fIdentity.RequestsTo("/vxs/authorize");
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].method, "POST");
  EXPECT_EQ(pages[0].body,
            "provider_id=google&idp_flow=social.native&idp_token=g-id&client_id=KVOZuvoz4&locale=en_US"
            "&scope=openid,CorvaneID&response_type=code&device_id=kvodevice&force_marketing_permission=true");
  const auto confirmations = fIdentity.RequestsTo("/vxs/confirm");
  // One request here shows that the form's address was loaded and not mistaken for the end,
  // although its query names the redirect host.
  ASSERT_EQ(confirmations.size(), 1);
  EXPECT_EQ(confirmations[0].body, "accepted=yes");
  const auto grants = fIdentity.RequestsTo("/vxs/token/v1");
  ASSERT_EQ(grants.size(), 1);
  EXPECT_EQ(IdentityService::FormOf(grants[0]).queryItemValue("code", QUrl::FullyDecoded), "x/yz");
  Settle();
  EXPECT_FALSE(Shows("servicePage"));
}

TEST_F(ConfirmationPage, CancellingThePageIsAFailureWithoutMessage) {
  ServePage("/vxs/confirm");
  SignInWithGoogle();
  LoadedPage();
  Screenshot("confirmation_page");
  Click("Cancel");
  EXPECT_EQ(Result(), "");
  // An empty string that is not null marks the cancel; a null one would count as a failure with
  // the network message.
  EXPECT_FALSE(fSignInResults[0].isNull());
  EXPECT_TRUE(fIdentity.RequestsTo("/vxs/confirm").isEmpty());
  EXPECT_TRUE(fIdentity.RequestsTo("/vxs/token/v1").isEmpty());
  EXPECT_FALSE(Shows("servicePage"));
}

TEST_F(ConfirmationPage, ThePageWaitsForTheDialogBeforeIt) {
  ServePage("/vxs/confirm");
  Start();
  // The task is kept and not awaited yet, since it ends when OK is clicked further down.
  Task<> before = ShowInfoDialog("This photo can’t be opened", {});
  Find("This photo can’t be opened");
  VxsConnection& connection = RestoredConnection();
  QObject::connect(&connection, &VxsConnection::SignInCompleted, &connection,
                   [this](const QString& name) { fSignInResults << name; });
  Detach(connection.SignInWithSocialProvider(SocialProvider::GOOGLE, "g-id"), "SignInWithSocialProvider");
  // Once the page has been requested, a missing dialog means that it waits its turn, not that the
  // answer is still on its way.
  ASSERT_TRUE(WaitUntil([&] { return !fIdentity.RequestsTo("/vxs/authorize").isEmpty(); }));
  Settle();
  EXPECT_FALSE(Shows("servicePage"));
  Click("OK");
  Await(std::move(before));
  LoadedPage();
  Click("Cancel");
  EXPECT_EQ(Result(), "");
}

TEST_F(ConfirmationPage, ARefusalOrAPageThatCannotBeHadFailsWithTheNetworkMessage) {
  struct Case {
    const char* name;
    HttpServer::Response confirmation;
    /// Instead of the page.
    std::optional<HttpServer::Response> page;
    QString redirectHost = kRedirectHost;
  };
  // The same port under the name localhost: were the redirect followed, the request for /x would
  // land in the service's own list, where the loop looks for it.
  const QByteArray elsewhere = "http://localhost:" + QByteArray::number(QUrl(fIdentity.Address()).port()) + "/x";
  // In the first case access_denied stands in the place of a code and must count as a refusal. In
  // the second, codes merely resembles the parameter. The last has no redirect host, so no address
  // could end the page.
  const Case cases[] = {
      {"refused", {.status = 302, .headers = {{"Location", "https://done.identity.example/end?code=access_denied"}}}},
      {"no code", {.status = 302, .headers = {{"Location", "https://done.identity.example/end?codes=1"}}}},
      {"broken service", {}, HttpServer::Response{.status = 500, .body = "<html>down</html>"}},
      {"page elsewhere", {}, HttpServer::Response{.status = 307, .headers = {{"Location", elsewhere}}}},
      {"no redirect host", {}, std::nullopt, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Configure("identityRedirectHost", test.redirectHost);
    ServePage("/vxs/confirm", "document.forms[0].submit()");
    // Has to follow ServePage, which sets the same override.
    if (test.page) fIdentity.override["/vxs/authorize"] = *test.page;
    fIdentity.override["/vxs/confirm"] = test.confirmation;
    fSignInResults.clear();
    // The service keeps its requests across the cases, so the page requests of one case are the
    // difference from this count.
    const qsizetype pagesBefore = fIdentity.RequestsTo("/vxs/authorize").size();
    SignInWithGoogle();
    EXPECT_TRUE(Result().isNull());
    EXPECT_TRUE(fIdentity.RequestsTo("/vxs/token/v1").isEmpty());
    // Without a redirect host the page is not even requested; in the other cases it is requested
    // once.
    EXPECT_EQ(fIdentity.RequestsTo("/vxs/authorize").size() - pagesBefore, test.redirectHost.isEmpty() ? 0 : 1);
    EXPECT_TRUE(fIdentity.RequestsTo("/x").isEmpty());
    Settle();
    EXPECT_FALSE(Shows("servicePage"));
    Quit();
  }
}

TEST(ConfirmationPageEnd, IsTheRedirectHostItselfOverHttps) {
  const std::pair<const char*, bool> targets[] = {
      {"https://done.identity.example/end?code=1", true},
      {"https://DONE.identity.example", true},
      {"http://done.identity.example/end?code=1", false},
      {"https://done.identity.example.evil.test/end", false},
      {"https://evil.test/done.identity.example?code=1", false},
      {"https://evil.test/?next=https://done.identity.example/", false},
      {"https://done.identity.example@evil.test/", false},
      {"https://user@done.identity.example/", false},
      {"data:text/html,done.identity.example", false},
  };
  for (const auto& [target, isEnd] : targets) {
    EXPECT_EQ(VxsUserInfoDialog::IsEndOfAuthorization(QUrl(target), kRedirectHost), isEnd) << target;
  }
  // An empty redirect host matches nothing, not even an otherwise proper address.
  EXPECT_FALSE(VxsUserInfoDialog::IsEndOfAuthorization(QUrl("https://done.identity.example/"), ""));
}

// The parameter name must match exactly, so xcode is passed over. The first code decides even when
// it is empty, as in code=&code=2, and a%2Bb comes out as a+b. A code in the fragment does not
// count.
TEST(ConfirmationPageEnd, GivesTheValueOfTheFirstCode) {
  const std::pair<const char*, const char*> results[] = {
      {"https://h.example/end?code=xyz&state=1", "xyz"},
      {"https://h.example/end?state=1&code=a%2Bb&code=c", "a+b"},
      {"https://h.example/end?xcode=1&code=2", "2"},
      {"https://h.example/end?code=&code=2", ""},
      {"https://h.example/end?code", ""},
      {"https://h.example/end#code=1", ""},
      {"https://h.example/end", ""},
  };
  for (const auto& [result, code] : results) {
    EXPECT_EQ(VxsConnection::CodeOfAuthorizationResult(QUrl(result)), code) << result;
  }
}

TEST_F(ConfirmationPage, TheComponentDescribesItsDialogToMarkup) {
  XamlMetaDataProvider provider(YarrowComponentTypes());
  const IXamlType& dialog = *provider.GetXamlType("YarrowComponent.VxsUserInfoDialog");
  EXPECT_TRUE(dialog.IsConstructible() && dialog.IsLocalType());
  EXPECT_EQ(dialog.BaseType()->FullName(), "Windows.UI.Xaml.Controls.ContentDialog");
  EXPECT_FALSE(dialog.GetMember("StartAddress"));
  const IXamlType& contentControl = *provider.GetXamlType("Windows.UI.Xaml.Controls.ContentControl");
  // The base type is named in the table but not described there, so asking for it throws instead
  // of giving null.
  EXPECT_THROW(contentControl.BaseType(), XamlError);
  // What the component does not know, the Facebook component's table answers.
  EXPECT_TRUE(provider.GetXamlType("FbComponent.FBDialog"));
  const std::unique_ptr<QObject> instance = dialog.ActivateInstance();
  EXPECT_TRUE(dynamic_cast<VxsUserInfoDialog*>(instance.get()));
}

}  // namespace
}  // namespace test
