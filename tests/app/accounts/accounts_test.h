#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "accounts/identity/vxs_connection.h"
#include "harness/app_test.h"
#include "harness/http_server.h"

namespace test {

/// The identity service on loopback. It knows one user, and each token grant hands out the next access token.
class IdentityService {
 public:
  IdentityService();

  QString Address() const { return fServer.Address(); }
  /// The requests to paths that begin with the text.
  QList<HttpServer::Request> RequestsTo(const QByteArray& path) const;
  static QUrlQuery FormOf(const HttpServer::Request& request) {
    return QUrlQuery(QString::fromUtf8(request.body).replace('+', "%20"));
  }

  QJsonObject profile;
  /// The access token that the service accepts now; "token-1" after the first grant.
  QString validToken;
  int grants = 0;
  bool refuseEveryToken = false;
  /// Answers the requests to the path instead of the service.
  QHash<QByteArray, HttpServer::Response> override;

 private:
  HttpServer::Response Answer(const HttpServer::Request& request);
  HttpServer::Response Grant();

  HttpServer fServer;
};

class AccountsTest : public AppTest {
 protected:
  AccountsTest();

  /// Points the application at the service.
  void ConfigureIdentity();
  static Kiravo::VxsConnection& Connection();
  /// Waits until the connection has read the credential store.
  static Kiravo::VxsConnection& RestoredConnection();

  /// Returns from the browser to the address that its last page said, with the state that page was given.
  void ReturnFromBrowser(const QString& query);
  /// Starts the sign-in with the service's own account and returns from the browser with a code; waits for the end.
  QString SignIn();

  /// The value that the last address given to the browser carries.
  QString LaunchedQueryItem(const QString& name) const;

  IdentityService fIdentity;
  QList<QString> fSignInResults;
};

}  // namespace test
