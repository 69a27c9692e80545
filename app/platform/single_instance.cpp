/*
 * Elects one process by a lock file and lets later ones pass it their arguments through a local
 * socket, as one line of JSON. `HandOver` alternates between trying the lock and sending; whoever
 * gets the lock listens and emits `ArgumentsReceived` for what arrives, which needs a running
 * event loop.
 */
#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/package.h"

namespace Kiravo {
namespace {

constexpr int kHandOverMilliseconds = 3000;
constexpr int kRetryMilliseconds = 20;

// The hash has the fixed seed 0, so processes with the same data folder arrive at the same name.
QString SocketPath() {
  return QString("%1/%2-%3")
      .arg(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), Package::kFamilyName)
      .arg(static_cast<uint32_t>(qHash(Package::LocalFolder(), 0)), 0, 16);
}

}  // namespace

SingleInstance::SingleInstance() : fSocketPath(SocketPath()), fLock(fSocketPath + ".lock") {
  // The lock is held for the whole run, so it is stale only when its process has gone.
  fLock.setStaleLockTime(0);
}

bool SingleInstance::HandOver(const QStringList& arguments) {
  // The holder of the lock may not be listening yet, or may be on its way out.
  for (const QDeadlineTimer deadline(kHandOverMilliseconds); !deadline.hasExpired();) {
    if (fLock.tryLock()) {
      Listen();
      return false;
    }
    // Other errors, such as a folder without write permission, would not pass with waiting.
    if (fLock.error() != QLockFile::LockFailedError) return false;
    if (Send(arguments)) return true;
    QThread::msleep(kRetryMilliseconds);
  }
  return false;
}

void SingleInstance::Listen() {
  // A socket file left by a crash would make `listen` fail. The lock is already held here, so no
  // running instance owns that file.
  QLocalServer::removeServer(fSocketPath);
  connect(&fServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = fServer.nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(*socket); });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  fServer.setSocketOptions(QLocalServer::UserAccessOption);
  fServer.listen(fSocketPath);
}

void SingleInstance::Receive(QLocalSocket& socket) {
  // Data may arrive in pieces; nothing is read until the newline is there. Compact JSON contains
  // no raw newline, so the first one ends the message.
  if (socket.canReadLine())
    emit ArgumentsReceived(QJsonDocument::fromJson(socket.readLine()).toVariant().toStringList());
}

bool SingleInstance::Send(const QStringList& arguments) const {
  QLocalSocket socket;
  socket.connectToServer(fSocketPath);
  if (!socket.waitForConnected(kHandOverMilliseconds)) return false;
  socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
  return socket.waitForBytesWritten(kHandOverMilliseconds);
}

}  // namespace Kiravo
