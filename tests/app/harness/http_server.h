#pragma once

#include <QMap>
#include <QTcpServer>

#include <functional>

namespace test {

/// A web server on the loopback interface that answers from a function, while the event loop turns.
class HttpServer {
 public:
  struct Request {
    QByteArray method;
    /// Path and query, as sent.
    QByteArray target;
    /// By lower-case name.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
  };
  struct Response {
    int status = 200;
    QByteArray body;
    /// They replace the usual ones, so a wrong "Content-Length" makes a broken transfer.
    QMap<QByteArray, QByteArray> headers;
  };

  HttpServer();

  /// "http://127.0.0.1:<port>".
  QString Address() const;

  std::function<Response(const Request&)> answer = [](const Request&) { return Response(); };
  QList<Request> requests;

 private:
  void Serve(QTcpSocket& socket);

  QTcpServer fServer;
};

}  // namespace test
