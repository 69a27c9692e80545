/*
 * Answers one request per connection on a loopback port. Whenever bytes arrive, Serve peeks at
 * them and leaves them buffered until Parse finds a whole request; then it records the request,
 * calls answer, writes the response and closes.
 */
#include "harness/http_server.h"

#include <QTcpSocket>

#include <optional>

namespace test {
namespace {

/// Nothing until the whole request has arrived.
std::optional<HttpServer::Request> Parse(const QByteArray& bytes) {
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  // Splitting at the line feed leaves a carriage return on each line but the last; trimmed() drops
  // it from header values, and on the request line it clings to the unused third word.
  QByteArrayList lines = bytes.first(headEnd).split('\n');
  const QByteArrayList words = lines.takeFirst().split(' ');
  HttpServer::Request request{.method = words.value(0), .target = words.value(1), .body = bytes.sliced(headEnd + 4)};
  for (const QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    request.headers[line.left(colon).toLower()] = line.mid(colon + 1).trimmed();
  }
  // Without the header the length counts as 0, so the request is complete once its head is.
  if (request.body.size() < request.headers.value("content-length").toInt()) return std::nullopt;
  return request;
}

}  // namespace

HttpServer::HttpServer() {
  // With no port given, the system picks a free one.
  fServer.listen(QHostAddress::LocalHost);
  QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* socket = fServer.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Serve(*socket); });
    }
  });
}

QString HttpServer::Address() const { return QString("http://127.0.0.1:%1").arg(fServer.serverPort()); }

void HttpServer::Serve(QTcpSocket& socket) {
  const std::optional<Request> request = Parse(socket.peek(socket.bytesAvailable()));
  if (!request) return;
  socket.readAll();
  requests << *request;

  const Response response = answer(*request);
  // Keys compare by exact case, so a replacement must be spelt as here.
  QMap<QByteArray, QByteArray> headers = {{"Connection", "close"},
                                          {"Content-Length", QByteArray::number(response.body.size())}};
  headers.insert(response.headers);
  socket.write("HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n");
  for (const auto& [name, value] : headers.asKeyValueRange()) socket.write(name + ": " + value + "\r\n");
  socket.write("\r\n" + response.body);
  // Pending bytes are still sent before the socket closes.
  socket.disconnectFromHost();
}

}  // namespace test
