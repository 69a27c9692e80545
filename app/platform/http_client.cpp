/*
 * Runs HTTP exchanges on one shared QNetworkAccessManager and reduces each finished reply to a
 * status and a body, or to nothing. `Send` starts the request and suspends on a `Completion`,
 * which the reply's `finished` signal completes with the outcome of `ResponseOf`.
 */
#include "platform/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Kiravo {
namespace {

std::optional<HttpResponse> ResponseOf(QNetworkReply& reply) {
  // Errors from this one on only restate the status of a complete response.
  constexpr auto kFirstStatusError = QNetworkReply::ContentAccessDenied;
  // A 404 is ContentNotFoundError, above the threshold, so its status and body are returned; a
  // refused connection lies below it and yields nothing.
  const bool complete = reply.error() == QNetworkReply::NoError || reply.error() >= kFirstStatusError;
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!complete || !status.isValid()) return std::nullopt;
  return HttpResponse{status.toInt(), reply.readAll()};
}

}  // namespace

HttpClient::HttpClient() : fManager(std::make_unique<QNetworkAccessManager>()) {
  fManager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  // Replies are deleted after `finished`, so the handler in `Send` must read the body before it
  // returns.
  fManager->setAutoDeleteReplies(true);
}

HttpClient::~HttpClient() = default;

Task<std::optional<HttpResponse>> HttpClient::Send(const HttpRequest& request) {
  QNetworkRequest networkRequest(request.address);
  networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
  for (const auto& [name, value] : request.headers.asKeyValueRange()) networkRequest.setRawHeader(name, value);
  // A body set on a GET request is not sent.
  QNetworkReply* reply = request.method == "GET"
                             ? fManager->get(networkRequest)
                             : fManager->sendCustomRequest(networkRequest, request.method, request.body);
  Completion<std::optional<HttpResponse>> response;
  QObject::connect(reply, &QNetworkReply::finished, [reply, response] { response.Complete(ResponseOf(*reply)); });
  co_return co_await response;
}

}  // namespace Kiravo
