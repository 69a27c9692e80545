#pragma once

#include <QString>

#include <memory>

#include "platform/async.h"

namespace Kiravo {

/// Secrets by name, in the desktop's secret service. Where there is none they last only for this run: a secret is
/// never written to a file. Interface thread only.
class CredentialVault {
 public:
  static std::unique_ptr<CredentialVault> CreateDefault();
  virtual ~CredentialVault() = default;

  virtual Task<std::optional<QString>> Read(QString resource) = 0;
  virtual void Write(const QString& resource, const QString& secret) = 0;
  virtual void Remove(const QString& resource) = 0;
};

}  // namespace Kiravo
