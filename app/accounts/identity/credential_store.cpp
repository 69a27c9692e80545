#include "accounts/identity/credential_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/credential_vault.h"
#include "platform/service_locator.h"

namespace Kiravo {
namespace {

constexpr char kUserNameKey[] = "userName";
constexpr char kPasswordKey[] = "password";

}  // namespace

Task<> CredentialStore::Load(QString resource) {
  if (fResources.contains(resource)) co_return;
  const std::optional<QString> secret = co_await WhileAlive(this, Service<CredentialVault>().Read(resource));
  // Another call may have loaded and changed the resource meanwhile.
  if (fResources.contains(resource)) co_return;
  Credentials& credentials = fResources[resource];
  if (!secret) co_return;
  for (const QJsonValue entry : QJsonDocument::fromJson(secret->toUtf8()).array()) {
    const QJsonObject object = entry.toObject();
    if (!object[kPasswordKey].isString()) continue;
    credentials.append({object[kUserNameKey].toString(), object[kPasswordKey].toString()});
  }
}

void CredentialStore::Store(const QString& resource) {
  const Credentials& credentials = fResources[resource];
  if (credentials.isEmpty()) {
    Service<CredentialVault>().Remove(resource);
    return;
  }
  QJsonArray entries;
  for (const auto& [userName, password] : credentials) {
    entries.append(QJsonObject{{kUserNameKey, userName}, {kPasswordKey, password}});
  }
  Service<CredentialVault>().Write(resource, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}

Task<std::optional<QString>> CredentialStore::GetCredential(QString resource, std::optional<QString> userName) {
  co_await Load(resource);
  for (const Credential& credential : fResources[resource]) {
    if (!userName || credential.userName == *userName) co_return credential.password;
  }
  co_return std::nullopt;
}

Task<> CredentialStore::SaveCredential(QString resource, QString userName, QString password) {
  co_await Load(resource);
  Credentials& credentials = fResources[resource];
  const auto same = std::ranges::find(credentials, userName, &Credential::userName);
  if (same != credentials.end()) {
    same->password = password;
  } else {
    credentials.append({userName, password});
  }
  Store(resource);
}

Task<> CredentialStore::RemoveCredential(QString resource, std::optional<QString> userName) {
  co_await Load(resource);
  const qsizetype removed = fResources[resource].removeIf(
      [&](const Credential& credential) { return !userName || credential.userName == *userName; });
  if (removed > 0) Store(resource);
}

}  // namespace Kiravo
