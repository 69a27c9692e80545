#include "accounts/identity/vxs_request_sender.h"

#include <QElapsedTimer>

#include "accounts/connection_ids.h"
#include "accounts/identity/vxs_connection.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"

namespace Kiravo {
namespace {

constexpr int kHttpUnauthorized = 401;
constexpr int kHttpPreconditionFailed = 412;

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

/// The form that the service expects of this client; it tells nothing of the machine but the package's version.
QByteArray UserAgent() { return ("Kiravo(" + AppUtility::GetFullPackageVersion() + ";NA;NA;Windows;8.1)").toUtf8(); }

std::optional<QString> BearerToken(const std::optional<StateInfo>& state) {
  if (!state) return std::nullopt;
  const QVariant token = state->value(kAccessTokenState);
  if (token.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  return token.toString();
}

}  // namespace

VxsRequestSender& VxsRequestSender::GetInstance() { return Service<VxsRequestSender>(); }

QByteArray VxsRequestSender::EncodeForm(const FormFields& form) {
  QByteArrayList pairs;
  for (const auto& [name, value] : form) {
    pairs << QUrl::toPercentEncoding(name).replace("%20", "+") + '=' +
                 QUrl::toPercentEncoding(value).replace("%20", "+");
  }
  return pairs.join('&');
}

void VxsRequestSender::PostForm(const QUrl& url, const FormFields& form, ReplyHandler handler,
                                std::optional<StateInfo> state, QStringList tokenFields) {
  Send({.url = url,
        .form = form,
        .tokenFields = std::move(tokenFields),
        .callBack = std::move(handler),
        .stateInfo = std::move(state)});
}

void VxsRequestSender::Send(RetryRecord record) {
  Detach(RunAttempts(std::move(record)), "VxsRequestSender::RunAttempts");
}

void VxsRequestSender::Resend(RetryRecord record, const QString& accessToken) {
  StateInfo state = record.stateInfo.value_or(StateInfo());
  state[kAccessTokenState] = accessToken;
  record.stateInfo = state;
  for (auto& [name, value] : record.form) {
    if (record.tokenFields.contains(name)) value = accessToken;
  }
  record.replayed = true;
  Send(std::move(record));
}

HttpRequest VxsRequestSender::CreateRequest(const RetryRecord& record,
                                            const std::optional<QString>& accessToken) const {
  HttpRequest request{.address = record.url, .method = record.httpMethod, .timeout = attemptTimeout};
  request.headers["user-agent"] = UserAgent();
  if (accessToken) request.headers["Authorization"] = "Bearer " + accessToken->toUtf8();
  if (!record.form.isEmpty()) {
    request.headers["Content-Type"] = "application/x-www-form-urlencoded";
    request.body = EncodeForm(record.form);
  }
  return request;
}

Task<> VxsRequestSender::RunAttempts(RetryRecord record) {
  const std::optional<QString> accessToken = BearerToken(record.stateInfo);
  StateInfo state = record.stateInfo.value_or(StateInfo());
  std::optional<HttpResponse> lastReply;
  for (int attemptsLeft = kAttempts - 1; attemptsLeft >= 0; --attemptsLeft) {
    const HttpRequest request = CreateRequest(record, accessToken);
    QElapsedTimer waited;
    waited.start();
    HttpClient client;
    const std::optional<HttpResponse> reply = co_await client.Send(request);
    // What the handler gets, once the request has ended.
    std::optional<std::optional<HttpResponse>> outcome;
    if (!reply) {
      // A service that does not answer in that long will not answer the next attempt either.
      if (std::chrono::milliseconds(waited.elapsed()) >= attemptTimeout || attemptsLeft == 0)
        outcome.emplace(lastReply);
    } else if (lastReply = reply; reply->status == kHttpUnauthorized && !record.replayed) {
      // The refresh replays the request with the new token, or tells its handler why it could not.
      VxsConnection::GetInstance().RefreshAccessToken(record);
      co_return;
    } else if (reply->status == kHttpPreconditionFailed && record.callBack) {
      if (record.stateInfo) state[kErrorMessageState] = kDigestErrorMessage;
      outcome.emplace(std::nullopt);
    } else if (IsSuccess(reply->status) || reply->status == kHttpUnauthorized || attemptsLeft == 0) {
      // The answer ends the request: a success, a refused replay or the last attempt.
      outcome.emplace(reply);
    }
    if (!outcome) continue;
    if (!record.callBack) co_return;
    try {
      co_await record.callBack(*outcome, state);
      co_return;
    } catch (...) {
      // A handler that could not read the reply: the request goes out again while attempts are left.
    }
  }
}

}  // namespace Kiravo
