#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/async.h"
#include "platform/http_client.h"

namespace Kiravo {

/// Name and value pairs of a form, sent in this order.
using FormFields = QList<QPair<QString, QString>>;

/// A map that the caller of a request gets back with its reply. The sender reads "accessToken", the bearer token,
/// and writes "ERROR_MESSAGE".
using StateInfo = QVariantMap;

/// Gets the reply, or nothing when none came. Runs on the interface thread; a failure that it throws counts as a
/// failed attempt of the request.
using ReplyHandler = std::function<Task<>(std::optional<HttpResponse> reply, StateInfo state)>;

inline constexpr char kAccessTokenState[] = "accessToken";
inline constexpr char kErrorMessageState[] = "ERROR_MESSAGE";
inline constexpr char kDigestErrorMessage[] = "SHA256 Error has occured";

/// What it takes to send a request again once the access token has been renewed.
struct RetryRecord {
  QUrl url;
  QByteArray httpMethod = "POST";
  FormFields form;
  /// The fields of the form that carry the access token, so that the replay sends the new one.
  QStringList tokenFields;
  ReplyHandler callBack;
  std::optional<StateInfo> stateInfo;
  /// A replay, or a request that renews the token itself: its 401 goes to its handler.
  bool replayed = false;
};

/// Sends the requests of the identity service, each in the background, at most three times. A request that the service
/// rejects with 401 is handed to the token refresh, which replays it once with the new token.
class VxsRequestSender {
 public:
  static constexpr int kAttempts = 3;

  static VxsRequestSender& GetInstance();

  /// "application/x-www-form-urlencoded": each name and value escaped, a space as "+".
  static QByteArray EncodeForm(const FormFields& form);

  /// Starts the request and returns at once; the outcome reaches only the handler.
  void PostForm(const QUrl& url, const FormFields& form, ReplyHandler handler, std::optional<StateInfo> state,
                QStringList tokenFields = {});
  void Send(RetryRecord record);
  /// Sends a recorded request again, with the new token in its state and in its form.
  void Resend(RetryRecord record, const QString& accessToken);

  /// The longest wait for one reply. A wait that long ends the request at once.
  std::chrono::milliseconds attemptTimeout = std::chrono::minutes(20);

 private:
  HttpRequest CreateRequest(const RetryRecord& record, const std::optional<QString>& accessToken) const;
  Task<> RunAttempts(RetryRecord record);
};

}  // namespace Kiravo
