#pragma once

// The maker's services, as far as the application uses them. Each posts small JSON documents to its address in the
// deployment settings, and does nothing while that address is empty. Interface thread only.

#include <QString>
#include <QVariantMap>

#include <memory>

#include "platform/async.h"

namespace Kiravo {

class AnalyticsService {
 public:
  static std::unique_ptr<AnalyticsService> CreateDefault();
  virtual ~AnalyticsService() = default;

  virtual void TrackAction(const QString& name, const QVariantMap& context) = 0;
  /// Lifecycle collection, which measures the length of a run, works only once it has been enabled.
  virtual void EnableCollection() = 0;
  virtual void StartCollection() = 0;
  virtual void PauseCollection() = 0;
};

/// Assigns the variants of experiments.
class TargetingService {
 public:
  static std::unique_ptr<TargetingService> CreateDefault();
  virtual ~TargetingService() = default;

  /// The content chosen for the location; `defaultContent` when the service does not answer.
  virtual Task<QString> LoadContent(QString location, QString defaultContent, QVariantMap parameters) = 0;
};

class CrashReporter {
 public:
  void Configure(const QString& identifier) { fIdentifier = identifier; }
  /// Logs an error that nothing else handles, and reports it.
  void ReportUnhandledError(const QString& message);

 private:
  QString fIdentifier;
};

/// The store's notification campaigns.
namespace StoreEngagement {

void RegisterNotificationChannel();
void TrackLaunch(const QString& toastArguments);

}  // namespace StoreEngagement

}  // namespace Kiravo
