#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "platform/async.h"

namespace Kiravo {

/// Passwords by resource and user name, in the credential vault. A resource may hold one password for each user
/// name; its list lives in one secret of the vault, so nothing of it reaches a file. Interface thread only.
class CredentialStore : public QObject {
  Q_OBJECT

 public:
  /// The password of the first credential of the resource, of that user when one is named.
  Task<std::optional<QString>> GetCredential(QString resource, std::optional<QString> userName = std::nullopt);
  /// Replaces the password of the same resource and user name, or adds a credential.
  Task<> SaveCredential(QString resource, QString userName, QString password);
  /// Removes every credential of the resource, only those of the user when one is named.
  Task<> RemoveCredential(QString resource, std::optional<QString> userName = std::nullopt);

 private:
  struct Credential {
    QString userName;
    QString password;
  };
  using Credentials = QList<Credential>;

  Task<> Load(QString resource);
  void Store(const QString& resource);

  /// Each resource as the vault holds it, after its first use in this run.
  QHash<QString, Credentials> fResources;
};

}  // namespace Kiravo
