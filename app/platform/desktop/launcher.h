#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace Kiravo {

/// Hands things to other programs. Each operation answers whether one could be started, and does not wait for it.
class Launcher {
 public:
  static std::unique_ptr<Launcher> CreateDefault();
  virtual ~Launcher() = default;

  virtual bool LaunchUri(const QUrl& address) = 0;
  /// Opens the desktop's page for choosing default applications.
  virtual bool LaunchDefaultAppsSettings() = 0;

  /// Opens the compose window of the user's mail program.
  bool ComposeEmail(const QString& recipient, const QString& subject, const QString& body);
};

}  // namespace Kiravo
