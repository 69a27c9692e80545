#pragma once

#include <QByteArray>
#include <QMap>
#include <QUrl>

#include <chrono>
#include <memory>

#include "platform/async.h"

class QNetworkAccessManager;

namespace Kiravo {

using HttpHeaders = QMap<QByteArray, QByteArray>;

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpInternalServerError = 500;

struct HttpRequest {
  QUrl address;
  QByteArray method = "GET";
  HttpHeaders headers;
  QByteArray body;
  /// The longest silence before the exchange is given up.
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

struct HttpResponse {
  int status = 0;
  QByteArray body;
};

/// Sends requests from the interface thread. Headers and bodies carry keys, so redirects are followed only within
/// the origin of the request.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();

  /// Yields nothing unless a whole response arrived.
  Task<std::optional<HttpResponse>> Send(const HttpRequest& request);
  void Send(HttpRequest&&) = delete;

 private:
  std::unique_ptr<QNetworkAccessManager> fManager;
};

}  // namespace Kiravo
