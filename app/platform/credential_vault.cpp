/*
 * Keeps secrets in the desktop's secret service through asynchronous keychain jobs, with a map of
 * this run's changes in front of it. A write or a removal updates the map before its job starts. A
 * read asks the service only about names that the map lacks.
 */
#include "platform/credential_vault.h"

#include <qt6keychain/keychain.h>
#include <QHash>

#include "platform/package.h"

namespace Kiravo {
namespace {

/// Keychain jobs run one after another and delete themselves.
template <class Job>
Job* NewJob(const QString& resource) {
  auto* job = new Job(Package::kFamilyName);
  job->setKey(resource);
  return job;
}

class KeychainVault : public CredentialVault {
 public:
  Task<std::optional<QString>> Read(QString resource) override {
    // A removed name is in the map with nothing as its value, so the test is for the name. Reading
    // straight after Write or Remove thus does not depend on their jobs having finished.
    if (fChanged.contains(resource)) co_return fChanged[resource];
    Completion<std::optional<QString>> secret;
    auto* job = NewJob<QKeychain::ReadPasswordJob>(resource);
    QObject::connect(job, &QKeychain::Job::finished, [job, secret] {
      secret.Complete(job->error() == QKeychain::NoError ? std::optional(job->textData()) : std::nullopt);
    });
    job->start();
    co_return co_await secret;
  }

  void Write(const QString& resource, const QString& secret) override {
    fChanged[resource] = secret;
    auto* job = NewJob<QKeychain::WritePasswordJob>(resource);
    job->setTextData(secret);
    job->start();
  }

  void Remove(const QString& resource) override {
    fChanged[resource] = std::nullopt;
    NewJob<QKeychain::DeletePasswordJob>(resource)->start();
  }

 private:
  /// What this run has written or removed, whether or not the secret service took it.
  QHash<QString, std::optional<QString>> fChanged;
};

}  // namespace

std::unique_ptr<CredentialVault> CredentialVault::CreateDefault() { return std::make_unique<KeychainVault>(); }

}  // namespace Kiravo
