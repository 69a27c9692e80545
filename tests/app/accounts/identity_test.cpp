/*
 * Tests the connection to the identity service from sign-in to sign-out: the return from the
 * browser, the exchange of the code, renewal of tokens, restoring from the credential store and
 * the choice of servers. Most of the evidence is the list of requests that the loopback service
 * received, which goes on growing across Quit, so counts include those of earlier steps. The fake
 * desktop supplies the rest, namely launched addresses, stored secrets and toasts. In sign-in
 * results a null string is a failure and an empty one a cancelled attempt.
 */
#include <QTcpServer>

#include "accounts/identity/credential_store.h"
#include "accounts/identity/vxs_request_sender.h"
#include "accounts_test.h"
#include "platform/failures.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace test {
namespace {

using namespace Kiravo;
using Identity = AccountsTest;

TEST_F(Identity, StaysSignedInAcrossARestartRenewsAnExpiredTokenOnceAndSignsOut) {
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  const auto exchanges = fIdentity.RequestsTo("/vxs/token/v1");
  ASSERT_EQ(exchanges.size(), 1);
  // The whole body is compared, so the order of the fields is fixed along with their values.
  EXPECT_EQ(exchanges[0].body,
            "code=abc&client_id=KVOZuvoz4&client_secret=a9d2b7e4-0c58-4e1f-93ab-6f4c2d8e15b7"
            "&grant_type=authorization_code");
  EXPECT_EQ(exchanges[0].headers["user-agent"],
            "Kiravo(" + AppUtility::GetFullPackageVersion() + ";NA;NA;Windows;8.1)");
  EXPECT_EQ(GetApplicationSettingsForKey(VxsConnection::kSignInOptionKey, ""), "CorvaneID");
  EXPECT_TRUE(fDesktop.secrets["KVO_YARROW"].contains("token-1"));
  EXPECT_TRUE(fDesktop.secrets["ageGroup"].contains("AgeGroup_18_plus"));

  // From here on the application knows the user from the credential store alone; no further grant
  // is needed for IsSignedIn to hold.
  Quit();
  ConfigureIdentity();
  VxsConnection& connection = RestoredConnection();
  ASSERT_TRUE(connection.IsSignedIn());
  EXPECT_EQ(connection.UserInfo()->email, "ada@example.org");

  // The service has moved on: the stored token is refused once, renewed once, and the request sent once more.
  fIdentity.validToken = "token-2";
  QList<std::pair<NetworkResponse, QUrl>> jumps;
  QObject::connect(&connection, &VxsConnection::JumpTokenReceived, &connection,
                   [&](NetworkResponse status, const QUrl& address) { jumps.append({status, address}); });
  connection.GetJumpToken("https://www.example.org/offer");
  ASSERT_TRUE(WaitUntil([&] { return !jumps.isEmpty(); }));
  EXPECT_EQ(jumps[0].first, NetworkResponse::NRSUCCESS);
  EXPECT_EQ(jumps[0].second, QUrl("https://www.example.org/jump?once=1"));
  const auto jumpRequests = fIdentity.RequestsTo("/vxs/jumptoken/v1");
  // The first request carries the stored token-1 and gets a 401. The renewal raises grants from 1
  // to 2, which makes token-2 the valid one, and the second request carries it.
  ASSERT_EQ(jumpRequests.size(), 2);
  EXPECT_EQ(IdentityService::FormOf(jumpRequests[1]).queryItemValue("bearer_token"), "token-2");
  const auto grants = fIdentity.RequestsTo("/vxs/token/v1");
  ASSERT_EQ(grants.size(), 2);
  EXPECT_EQ(IdentityService::FormOf(grants[1]).queryItemValue("refresh_token"), "refresh-1");
  // The renewal proves itself with the refresh token in its form; the refused access token is not
  // sent along as a header.
  EXPECT_FALSE(grants[1].headers.contains("authorization"));
  EXPECT_TRUE(fDesktop.secrets["KVO_YARROW"].contains("token-2"));

  QStringList events;
  QObject::connect(&connection, &VxsConnection::SignInCleared, [&] { events << "cleared"; });
  QObject::connect(&connection, &VxsConnection::SignedOut, [&] { events << "signed out"; });
  connection.Logout();
  // Checked without waiting, so both signals must come during Logout itself, and in this order.
  EXPECT_EQ(events, QStringList({"cleared", "signed out"}));
  EXPECT_FALSE(connection.IsSignedIn());
  ASSERT_TRUE(WaitUntil([&] { return fIdentity.RequestsTo("/vxs/Logout/v1").size() == 1; }));
  // The local sign-in is cleared by now, yet the request still names the token, so Logout must
  // take the token before it clears.
  EXPECT_EQ(fIdentity.RequestsTo("/vxs/Logout/v1")[0].headers["authorization"], "Bearer token-2");
  Settle();
  EXPECT_TRUE(fDesktop.secrets.isEmpty()) << fDesktop.secrets.keys().join(", ").toStdString();
}

TEST_F(Identity, TheMainPageHasTheStoredTokenCheckedAndRenewedOnceTheServiceNoLongerTakesIt) {
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  // Both lambdas read the service's list afresh and count over the restarts: one check and one
  // grant after the first restart, two of each after the second.
  const auto checks = [&] { return fIdentity.RequestsTo("/vxs/validate_token/v1"); };
  const auto grants = [&] { return fIdentity.RequestsTo("/vxs/token/v1").size(); };
  Quit();
  ConfigureIdentity();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return checks().size() == 1; }));
  EXPECT_EQ(checks()[0].target, "/vxs/validate_token/v1?client_id=KVOZuvoz4");
  EXPECT_EQ(checks()[0].body, "token=token-1");
  Settle();
  // token-1 is still valid, so the check must not lead to a renewal.
  EXPECT_EQ(grants(), 1);

  Quit();
  ConfigureIdentity();
  // The stored token-1 no longer equals this, so the check answers false and a renewal follows.
  // That is the second grant, which makes token-2 valid.
  fIdentity.validToken = "revoked";
  Start();
  ASSERT_TRUE(WaitUntil([&] { return grants() == 2; }));
  EXPECT_EQ(checks().size(), 2);
  EXPECT_EQ(IdentityService::FormOf(fIdentity.RequestsTo("/vxs/token/v1")[1]).queryItemValue("grant_type"),
            "refresh_token");
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.secrets["KVO_YARROW"].contains("token-2"); }));

  // Whatever is not a plain answer leaves the sign-in as it is.
  QList<bool> answers;
  QObject::connect(&Connection(), &VxsConnection::TokenValidated, [&](bool valid) { answers << valid; });
  // In turn: an error beside the answer, text where a boolean belongs, JSON that breaks off, and a
  // proper body under an error status. None of them may be read as an invalid token, or a passing
  // fault of the service would cost the user the sign-in.
  const HttpServer::Response replies[] = {{.body = R"({"error": "invalid_client", "valid": false})"},
                                          {.body = R"({"valid": "no"})"},
                                          {.body = "{"},
                                          {.status = 403, .body = R"({"valid": false})"}};
  for (const HttpServer::Response& reply : replies) {
    fIdentity.override["/vxs/validate_token/v1"] = reply;
    const qsizetype before = checks().size();
    Await(Connection().ValidateToken());
    ASSERT_TRUE(WaitUntil([&] { return checks().size() > before; }));
    Settle();
  }
  EXPECT_TRUE(answers.isEmpty());
  // Still the count from before the loop, so no reply set off a renewal.
  EXPECT_EQ(grants(), 2);
  EXPECT_TRUE(Connection().IsSignedIn());
}

TEST_F(Identity, RefusesAReturnFromTheBrowserThatDoesNotCarryTheStateOfTheAttempt) {
  VxsConnection& connection = RestoredConnection();
  QList<QString> results;
  QObject::connect(&connection, &VxsConnection::SignInCompleted, [&](const QString& name) { results << name; });
  Detach(connection.Authorize("CorvaneID"), "Authorize");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  const QUrl page = fDesktop.launched.last();
  EXPECT_TRUE(page.toString().startsWith(fIdentity.Address() + "/vxs/authorize/v1?client_id=KVOZuvoz4&redirect_uri="));
  const QJsonObject state = QJsonDocument::fromJson(LaunchedQueryItem("state").toUtf8()).object();
  EXPECT_EQ(state["ac"], "rorurede");
  EXPECT_GE(state["nonce"].toString().size(), 16);

  // The first lacks the nonce and the second has a wrong one, so matching the fixed part of the
  // state is not enough.
  for (const QString& forged : {QString(R"({"ac":"rorurede"})"), QString(R"({"ac":"rorurede","nonce":"x"})")}) {
    EXPECT_FALSE(
        connection.ContinueRedirect(QUrl("kiravo:/signin?code=evil&state=" + QUrl::toPercentEncoding(forged))));
  }
  EXPECT_FALSE(connection.ContinueRedirect(QUrl("kiravo://signin.example/signin?code=evil")));
  Settle();
  // A refused return neither sends its code to the service nor ends the attempt, which is still
  // waiting for the right one.
  EXPECT_TRUE(fIdentity.RequestsTo("/vxs/token/v1").isEmpty());
  EXPECT_TRUE(results.isEmpty());

  // A second attempt ends the first as cancelled, and the first one's state no longer counts.
  const QString firstState = LaunchedQueryItem("state");
  Detach(connection.Authorize("CorvaneID"), "Authorize");
  ASSERT_TRUE(WaitUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0], "");
  EXPECT_FALSE(results[0].isNull());
  EXPECT_FALSE(
      connection.ContinueRedirect(QUrl("kiravo:/signin?code=old&state=" + QUrl::toPercentEncoding(firstState))));
  // The state is right this time, so the return is accepted. The text in the place of the code
  // then makes it a failure, and no token is asked for.
  ReturnFromBrowser("code=access_denied&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
  ASSERT_TRUE(WaitUntil([&] { return results.size() == 2; }));
  EXPECT_TRUE(results[1].isNull());
  EXPECT_TRUE(fIdentity.RequestsTo("/vxs/token/v1").isEmpty());
}

TEST_F(Identity, GoogleSignInProvesItsCodeWithTheRfcChallenge) {
  EXPECT_EQ(VxsConnection::CodeChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

  HttpServer google;
  google.answer = [](const HttpServer::Request&) {
    return HttpServer::Response{.body = R"({"access_token": "g-access", "id_token": "g-id"})"};
  };
  Configure("googleClientId", "google-client");
  Configure("googleAuthorizationEndpoint", google.Address() + "/o/oauth2/v2/auth");
  Configure("googleTokenEndpoint", google.Address() + "/token");
  // The code has a space in it, so the token request further down also shows that it is escaped
  // and read back whole.
  fIdentity.override["/vxs/social/v1/native"] = {.body = R"({"token": "vxs code"})"};
  VxsConnection& connection = RestoredConnection();
  QList<QString> results;
  QObject::connect(&connection, &VxsConnection::SignInCompleted, [&](const QString& name) { results << name; });

  Detach(connection.Authorize("Google"), "Authorize");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  const QString state = LaunchedQueryItem("state");
  const QString challenge = LaunchedQueryItem("code_challenge");
  // A 32-byte value is 256 bits, and at six bits a character that takes 43 characters without
  // padding.
  const QRegularExpression base64url("^[A-Za-z0-9_-]{43}$");
  EXPECT_TRUE(base64url.match(state).hasMatch()) << state.toStdString();
  EXPECT_TRUE(base64url.match(challenge).hasMatch()) << challenge.toStdString();
  EXPECT_EQ(LaunchedQueryItem("code_challenge_method"), "S256");
  EXPECT_EQ(LaunchedQueryItem("redirect_uri"), "kiravo:/oauth2redirect");

  // The call reports true for this address although the state is not the attempt's. What shows the
  // refusal is that no token request follows, and the attempt stays open for the proper return.
  EXPECT_TRUE(connection.ContinueRedirect(QUrl("kiravo:/oauth2redirect?code=forged&state=other")));
  Settle();
  EXPECT_TRUE(google.requests.isEmpty());

  ReturnFromBrowser("code=4/a+b&state=" + state);
  ASSERT_TRUE(WaitUntil([&] { return !results.isEmpty(); }));
  EXPECT_EQ(results[0], "Ada Lovelace");
  ASSERT_EQ(google.requests.size(), 1);
  const QUrlQuery tokenForm = IdentityService::FormOf(google.requests[0]);
  // The plus sign in 4/a+b must arrive as %2B. Left bare in a form it would be read as a space,
  // and the code would no longer match.
  EXPECT_TRUE(google.requests[0].body.startsWith("code=4%2Fa%2Bb&redirect_uri=kiravo%3A%2Foauth2redirect&client_id="));
  // Hashing the verifier in the token request must give the challenge that went out with the
  // browser's address, which ties both to one attempt.
  EXPECT_EQ(VxsConnection::CodeChallengeOf(tokenForm.queryItemValue("code_verifier")), challenge);
  const auto native = fIdentity.RequestsTo("/vxs/social/v1/native");
  ASSERT_EQ(native.size(), 1);
  EXPECT_EQ(IdentityService::FormOf(native[0]).queryItemValue("idp_token"), "g-id");
  EXPECT_EQ(
      IdentityService::FormOf(fIdentity.RequestsTo("/vxs/token/v1")[0]).queryItemValue("code", QUrl::FullyDecoded),
      "vxs code");
  EXPECT_EQ(GetApplicationSettingsForKey(VxsConnection::kSignInOptionKey, ""), "Google");
  // The same return a second time finds no attempt to continue.
  ReturnFromBrowser("code=4/a+b&state=" + state);
  Settle();
  EXPECT_EQ(google.requests.size(), 1);
}

TEST_F(Identity, AnExpiredTokenIsRenewedOnceAndTheRequestReplayedOnce) {
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  VxsConnection& connection = Connection();
  // The service refuses every token from now on.
  fIdentity.refuseEveryToken = true;
  QList<NetworkResponse> jumps;
  QObject::connect(&connection, &VxsConnection::JumpTokenReceived,
                   [&](NetworkResponse status, const QUrl&) { jumps << status; });
  connection.GetJumpToken("https://www.example.org/a");
  connection.GetJumpToken("https://www.example.org/b");
  ASSERT_TRUE(WaitUntil([&] { return jumps.size() == 2; }));
  EXPECT_EQ(jumps, QList({NetworkResponse::NRFAILURE, NetworkResponse::NRFAILURE}));
  // Two requests, each sent once with the old token and once more after the renewal, make four.
  EXPECT_EQ(fIdentity.RequestsTo("/vxs/jumptoken/v1").size(), 4);
  // One grant is the sign-in and the other a renewal that both requests share. The replays are
  // refused as well, but must not start another.
  EXPECT_EQ(fIdentity.RequestsTo("/vxs/token/v1").size(), 2);
}

TEST_F(Identity, ARefusedRenewalSignsTheUserOutAndTellsTheWaitingRequest) {
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  VxsConnection& connection = Connection();
  fIdentity.refuseEveryToken = true;
  fIdentity.override["/vxs/token/v1"] = {.status = 400, .body = R"({"error": "invalid_grant"})"};
  QList<NetworkResponse> jumps;
  QObject::connect(&connection, &VxsConnection::JumpTokenReceived,
                   [&](NetworkResponse status, const QUrl&) { jumps << status; });
  connection.GetJumpToken("https://www.example.org/a");
  ASSERT_TRUE(WaitUntil([&] { return !jumps.isEmpty(); }));
  // A renewal that fails is reported differently from a replay that is refused again, which gives
  // NRFAILURE.
  EXPECT_EQ(jumps, QList({NetworkResponse::NRNETWORKISSUE}));
  EXPECT_FALSE(connection.IsSignedIn());
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.toasts.isEmpty(); }));
  EXPECT_EQ(fDesktop.toasts[0].text, "Your sign-in has expired. Please sign in again.");
  EXPECT_TRUE(WaitUntil([&] { return fDesktop.secrets.isEmpty(); }));
}

TEST_F(Identity, ANewAccountIsMadeOnTheServicesPageAndSignedIn) {
  VxsConnection& connection = RestoredConnection();
  QList<QString> results;
  QObject::connect(&connection, &VxsConnection::SignInCompleted, [&](const QString& name) { results << name; });
  Detach(connection.CreateAccount(), "CreateAccount");
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  EXPECT_EQ(LaunchedQueryItem("idp_flow"), "create_account");
  EXPECT_EQ(LaunchedQueryItem("scope"), "CorvaneID,openid,orbel_sdk");
  ReturnFromBrowser("code=new&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
  ASSERT_TRUE(WaitUntil([&] { return !results.isEmpty(); }));
  EXPECT_EQ(results[0], "Ada Lovelace");
  EXPECT_EQ(IdentityService::FormOf(fIdentity.RequestsTo("/vxs/token/v1")[0]).queryItemValue("code"), "new");
  EXPECT_EQ(GetApplicationSettingsForKey(VxsConnection::kSignInOptionKey, ""), "CreateAccount");
  // Signed in already: the profile is told at once, and nothing is sent.
  Detach(connection.CreateAccount(), "CreateAccount");
  ASSERT_TRUE(WaitUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results[1], "Ada Lovelace");
  // Still the one page from the first call.
  EXPECT_EQ(fDesktop.launched.size(), 1);
}

TEST_F(Identity, ARenewedTokenThatArrivesAfterTheSignOutIsDropped) {
  EXPECT_EQ(SignIn(), "Ada Lovelace");
  VxsConnection& connection = Connection();
  // The renewal is under way but unanswered when Logout runs. Its reply comes later with a working
  // token, and storing that would sign the user in again.
  connection.RefreshAccessToken(std::nullopt);
  connection.Logout();
  ASSERT_TRUE(WaitUntil([&] { return fIdentity.RequestsTo("/vxs/token/v1").size() == 2; }));
  Settle();
  Settle();
  EXPECT_FALSE(connection.IsSignedIn());
  EXPECT_TRUE(fDesktop.secrets.isEmpty());
}

TEST_F(Identity, ATokenReplyWithoutTheWholeProfileSignsNobodyIn) {
  // The grant itself still succeeds and carries a token. The missing field alone must make the
  // sign-in fail, with nothing left in the store.
  fIdentity.profile.remove("email");
  EXPECT_TRUE(SignIn().isNull());
  EXPECT_FALSE(Connection().IsSignedIn());
  EXPECT_TRUE(fDesktop.secrets.isEmpty());

  fIdentity.profile["email"] = "ada@example.org";
  fIdentity.override["/vxs/token/v1"] = {.status = 400, .body = R"({"error": "invalid_grant"})"};
  EXPECT_TRUE(SignIn().isNull());
  EXPECT_FALSE(Connection().IsSignedIn());
}

TEST_F(Identity, SignInFailsWithTheNetworkMessageWhenTheServiceBreaksOrIsSilentOrDown) {
  // Cuts the wait for the silent server short; it is set again below after each Quit.
  VxsRequestSender::GetInstance().attemptTimeout = std::chrono::milliseconds(300);
  // Connections to a listening socket are completed by the system, but nobody here ever reads or
  // answers, so the request can end only by its timeout.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // Listening for a moment yields a port that was free. The port must be read before close, and
  // afterwards a connection to it finds no listener.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString downAddress = QString("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();

  fIdentity.override["/vxs/token/v1"] = {.body = "{\"access_token\": "};
  EXPECT_TRUE(SignIn().isNull());
  for (const QString& address : {QString("http://127.0.0.1:%1").arg(silent.serverPort()), downAddress}) {
    SCOPED_TRACE(address.toStdString());
    Quit();
    Configure("identityHost", address);
    VxsRequestSender::GetInstance().attemptTimeout = std::chrono::milliseconds(300);
    // SignIn waits for a launched address, and one left from the attempt before would satisfy it
    // at once.
    fDesktop.launched.clear();
    EXPECT_TRUE(SignIn().isNull());
    EXPECT_FALSE(Connection().IsSignedIn());
  }
}

TEST_F(Identity, TheStageAndTheOverridesChooseTheHostAndTheClient) {
  // Once the store has been read, nothing more is sent to wherever the cases point.
  RestoredConnection();
  Settle();
  Configure("identityStagingHost", "stage.example");
  Configure("secondApiHost", "api2.example");
  Configure("identitySecondHostClientId", "second");
  Configure("identityOtherHostsClientId", "other");
  struct Case {
    QString stage, apiOverride, identityOverride, base, clientId;
  };
  const Case cases[] = {
      {"", "", "", fIdentity.Address(), "KVOZuvoz4"},
      {"PROD", "", "", fIdentity.Address(), "KVOZuvoz4"},
      {"STAGE", "", "", "https://stage.example", "other"},
      {"STAGE", "api2.example", "", "https://stage.example", "second"},
      {"PROD", "api2.example", "id.example", "https://id.example", "second"},
      {"PROD", "elsewhere.example", "http://id.example", "", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.stage + ' ' + c.apiOverride + ' ' + c.identityOverride).toStdString());
    for (const auto& [key, value] : {std::pair{"ServerStageUsed", c.stage},
                                     {"YARROW_SERVER_URL", c.apiOverride},
                                     {"VXS_SERVER_URL", c.identityOverride}}) {
      // The key is removed rather than stored empty, so the case runs as if it had never been set.
      if (value.isEmpty()) {
        Service<LocalSettings>().Remove(key);
      } else {
        SetApplicationSettingsForKey(key, value);
      }
    }
    Connection().SelectServers();
    EXPECT_EQ(Connection().IdentityBaseUrl(), c.base);
    EXPECT_EQ(Connection().ClientId(), c.clientId);
  }
}

TEST_F(Identity, SigningOutOfARestoredSignInClearsEveryCredentialOfItsResourcesAndFacebooks) {
  CredentialStore& store = Service<CredentialStore>();
  for (const char* resource : {"KVO_YARROW", "KVO_YARROW_REFRESH", "KVO_YARROW_USER_ID", "name", "email"}) {
    Await(store.SaveCredential(resource, "ada@example.org", QString(resource) + " of Ada"));
  }
  // The resource name now holds entries of two accounts. The restored profile must show the one
  // whose token is stored, and signing out must remove both.
  Await(store.SaveCredential("name", "bob@example.org", "Bob"));
  Await(store.SaveCredential("FacebookInApp", "FacebookInApp", "fb-token"));
  // The credentials were written behind the running connection's back, so a restart is needed for
  // them to be read.
  Quit();
  ConfigureIdentity();
  VxsConnection& connection = RestoredConnection();
  ASSERT_TRUE(connection.IsSignedIn());
  EXPECT_EQ(connection.UserInfo()->name, "name of Ada");
  connection.Logout();
  EXPECT_TRUE(WaitUntil([&] { return fDesktop.secrets.isEmpty(); }))
      << fDesktop.secrets.keys().join(", ").toStdString();
}

TEST_F(Identity, FormsEscapeTheirValues) {
  const FormFields form = {{"code", "a b+c&d=é"}, {"empty", ""}, {"grant_type", "authorization_code"}};
  // A space becomes a plus, a real plus %2B, and é its two UTF-8 bytes. An empty value keeps its
  // equals sign.
  EXPECT_EQ(VxsRequestSender::EncodeForm(form), "code=a+b%2Bc%26d%3D%C3%A9&empty=&grant_type=authorization_code");
}

TEST_F(Identity, NothingIsAskedOrOfferedWhileNoServiceIsConfigured) {
  Configure("identityHost", "");
  VxsConnection& connection = RestoredConnection();
  QList<QString> results;
  QObject::connect(&connection, &VxsConnection::SignInCompleted, [&](const QString& name) { results << name; });
  Detach(connection.Authorize("CorvaneID"), "Authorize");
  ASSERT_TRUE(WaitUntil([&] { return !results.isEmpty(); }));
  // The attempt does end with a result, so a caller is not left waiting, but no browser page is
  // opened.
  EXPECT_TRUE(fDesktop.launched.isEmpty());
  EXPECT_TRUE(Await(connection.GetSocialProvidersAsync()).isEmpty());
  Settle();
  // Every target begins with a slash, so this covers requests to any path.
  EXPECT_TRUE(fIdentity.RequestsTo("/").isEmpty());
}

}  // namespace
}  // namespace test
