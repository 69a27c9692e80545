/*
 * Plays the identity service and the browser for the account tests. Requests to the loopback
 * server go through Answer, which looks at the overrides first and otherwise judges tokens against
 * validToken, the one that the latest grant gave out. AccountsTest points the application at that
 * server, and SignIn reads the address handed to the browser and returns to its redirect address
 * with a code.
 */
#include "accounts_test.h"

#include <QJsonArray>

#include "accounts/identity/vxs_request_sender.h"
#include "platform/failures.h"
#include "platform/service_locator.h"

namespace test {

using namespace Kiravo;

IdentityService::IdentityService() {
  profile = {{"userId", "u-17"},           {"name", "Ada Lovelace"},
             {"first_name", "Ada"},        {"countryCode", "GB"},
             {"email", "ada@example.org"}, {"tags", QJsonArray{"plan_free", "AgeGroup_18_plus"}}};
  // The server keeps a lambda that holds this, so the service must stay at its address once it is
  // built.
  fServer.answer = [this](const HttpServer::Request& request) { return Answer(request); };
}

// The comparison is a prefix of the target, query included, so "/vxs/authorize" also finds
// "/vxs/authorize/v1".
QList<HttpServer::Request> IdentityService::RequestsTo(const QByteArray& path) const {
  QList<HttpServer::Request> matching;
  for (const HttpServer::Request& request : fServer.requests) {
    if (request.target.startsWith(path)) matching << request;
  }
  return matching;
}

// A grant replaces validToken, so the token before it is refused from then on. The second grant
// gives token-2 together with refresh-2.
HttpServer::Response IdentityService::Grant() {
  validToken = QString("token-%1").arg(++grants);
  QJsonObject reply = profile;
  reply["access_token"] = validToken;
  reply["refresh_token"] = QString("refresh-%1").arg(grants);
  return {.body = QJsonDocument(reply).toJson()};
}

HttpServer::Response IdentityService::Answer(const HttpServer::Request& request) {
  const QByteArray path = request.target.split('?').first();
  // Overrides match the whole path without its query. An overridden grant leaves grants and
  // validToken as they were.
  if (override.contains(path)) return override[path];
  if (path == "/vxs/social/providers") return {.body = R"([{"providerName": "google"}])"};
  if (path == "/vxs/token/v1") return Grant();
  if (path == "/vxs/Logout/v1") return {.status = 204};
  if (path == "/vxs/validate_token/v1") {
    const bool valid = !refuseEveryToken && FormOf(request).queryItemValue("token") == validToken;
    return {.body = QJsonDocument(QJsonObject{{"valid", valid}}).toJson()};
  }
  if (path == "/vxs/jumptoken/v1") {
    const bool accepted = !refuseEveryToken && FormOf(request).queryItemValue("bearer_token") == validToken;
    if (!accepted) return {.status = 401};
    return {.body = R"({"jump": "https://www.example.org/jump?once=1"})"};
  }
  return {.status = 404};
}

AccountsTest::AccountsTest() { ConfigureIdentity(); }

// Tests that quit the application call this again before they use the connection.
void AccountsTest::ConfigureIdentity() {
  Configure("identityHost", fIdentity.Address());
  Configure("apiHost", "api.example");
  Configure("identityClientId", "KVOZuvoz4");
  Configure("identityClientSecret", "a9d2b7e4-0c58-4e1f-93ab-6f4c2d8e15b7");
  Configure("signInRedirectScheme", "kiravo");
}

VxsConnection& AccountsTest::Connection() { return VxsConnection::GetInstance(); }

VxsConnection& AccountsTest::RestoredConnection() {
  Await(Connection().WhenRestored());
  return Connection();
}

QString AccountsTest::LaunchedQueryItem(const QString& name) const {
  if (fDesktop.launched.isEmpty()) return {};
  return QUrlQuery(fDesktop.launched.last()).queryItemValue(name, QUrl::FullyDecoded);
}

void AccountsTest::ReturnFromBrowser(const QString& query) {
  const QString redirect = LaunchedQueryItem("redirect_uri");
  Connection().ContinueRedirect(QUrl(redirect + '?' + query));
}

QString AccountsTest::SignIn() {
  VxsConnection& connection = RestoredConnection();
  QObject::connect(&connection, &VxsConnection::SignInCompleted, &connection,
                   [this](const QString& name) { fSignInResults << name; });
  // Earlier results stay in the list, so the entry at this index is the first that this attempt
  // yields.
  const qsizetype before = fSignInResults.size();
  Detach(connection.Authorize("CorvaneID"), "Authorize");
  EXPECT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  // The state is JSON text here and has to be escaped to survive as one query value.
  ReturnFromBrowser("code=abc&state=" + QUrl::toPercentEncoding(LaunchedQueryItem("state")));
  EXPECT_TRUE(WaitUntil([&] { return fSignInResults.size() > before; }));
  return fSignInResults.value(before);
}

}  // namespace test
