#pragma once

#include <QHash>
#include <QString>

namespace Kiravo {

/// The addresses, identifiers and keys that whoever distributes the program puts into `deployment.json`.
/// All are empty by default; a feature that needs an empty one is hidden or skipped.
class Deployment {
 public:
  Deployment();
  explicit Deployment(QHash<QString, QString> values) : fValues(std::move(values)) {}

  QString Value(const QString& name) const { return fValues.value(name); }

 private:
  QHash<QString, QString> fValues;
};

QString DeploymentSetting(const QString& name);
inline bool IsConfigured(const QString& name) { return !DeploymentSetting(name).isEmpty(); }

namespace DeploymentKey {

inline constexpr char kAnalyticsAddress[] = "analyticsAddress";
inline constexpr char kBetaSignUpAddress[] = "betaSignUpAddress";
inline constexpr char kCameraProfilesAddress[] = "cameraProfilesAddress";
inline constexpr char kCameraProfilesApiKey[] = "cameraProfilesApiKey";
inline constexpr char kCrashReportAddress[] = "crashReportAddress";
inline constexpr char kCrashReportIdentifier[] = "crashReportIdentifier";
inline constexpr char kEngagementAddress[] = "engagementAddress";
inline constexpr char kFeedbackMailbox[] = "feedbackMailbox";
inline constexpr char kPhotosIntegrationScheme[] = "photosIntegrationScheme";
/// "{0}" in the address stands for the package's family name.
inline constexpr char kStoreReviewAddress[] = "storeReviewAddress";
inline constexpr char kTargetingAddress[] = "targetingAddress";
inline constexpr char kTargetingHost[] = "targetingHost";
inline constexpr char kWebEditorAddress[] = "webEditorAddress";
inline constexpr char kWebEditorTrackingCode[] = "webEditorTrackingCode";
/// Ends with a slash.
inline constexpr char kWebsiteAddress[] = "websiteAddress";

}  // namespace DeploymentKey

}  // namespace Kiravo
