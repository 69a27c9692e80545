#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QStringList>

namespace Kiravo {

/// Keeps the application to one process for each user and data folder: a later start hands its arguments to the first.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  SingleInstance();

  /// True when a running instance took the arguments and this process should end. Otherwise this is the instance
  /// that receives those of later starts.
  bool HandOver(const QStringList& arguments);

 signals:
  void ArgumentsReceived(const QStringList& arguments);

 private:
  void Listen();
  void Receive(QLocalSocket& socket);
  bool Send(const QStringList& arguments) const;

  const QString fSocketPath;
  QLockFile fLock;
  QLocalServer fServer;
};

}  // namespace Kiravo
