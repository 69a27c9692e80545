/*
 * Posts JSON documents for analytics, targeting, crash reports and engagement to addresses from
 * the deployment settings. Everything goes through `Post`, which yields nothing when its address
 * is not configured. Analytics and engagement go out detached, `LoadContent` awaits its answer,
 * and crash reports take a separate path that keeps their own failures from being reported again.
 */
#include "platform/telemetry.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/deployment.h"
#include "platform/failures.h"
#include "platform/http_client.h"
#include "platform/package.h"
#include "platform/service_locator.h"

namespace Kiravo {
namespace {

Task<std::optional<HttpResponse>> Post(const char* addressKey, QVariantMap document) {
  if (!IsConfigured(addressKey)) co_return std::nullopt;
  HttpRequest request{.address = QUrl(DeploymentSetting(addressKey)), .method = "POST"};
  request.headers.insert("Content-Type", "application/json");
  request.body = QJsonDocument(QJsonObject::fromVariantMap(document)).toJson(QJsonDocument::Compact);
  // `Send` takes the request by reference. It has to be a named local, which lives in the
  // coroutine's frame until the answer arrives; the overload for temporaries is deleted.
  co_return co_await Service<HttpClient>().Send(request);
}

/// Posts `document` with nobody waiting for the answer.
void PostAndForget(const char* addressKey, QVariantMap document) {
  Detach(Post(addressKey, std::move(document)), QString("posting to ") + addressKey);
}

/// The crash report's own post: its failure is only logged, since reporting it would post again.
Task<> PostCrashReport(QVariantMap document) {
  try {
    // Awaited inside the `try`, so that an exception from the exchange lands in the handlers
    // below. An error status throws nothing and is not logged.
    co_await Post(DeploymentKey::kCrashReportAddress, std::move(document));
  } catch (const std::exception& error) {
    qWarning("The crash report was not sent: %s", error.what());
  } catch (...) {
    qWarning("The crash report was not sent");
  }
}

class PostedAnalytics : public AnalyticsService {
 public:
  void TrackAction(const QString& name, const QVariantMap& context) override {
    // Actions do not depend on `fCollectionEnabled`; only lifecycle events do.
    PostAndForget(DeploymentKey::kAnalyticsAddress, {{"action", name}, {"context", context}});
  }
  void EnableCollection() override { fCollectionEnabled = true; }
  void StartCollection() override { PostLifecycle("start"); }
  void PauseCollection() override { PostLifecycle("pause"); }

 private:
  // Events that come before `EnableCollection` are dropped, not kept for later.
  void PostLifecycle(const QString& event) const {
    if (fCollectionEnabled) PostAndForget(DeploymentKey::kAnalyticsAddress, {{"lifecycle", event}});
  }

  bool fCollectionEnabled = false;
};

class PostedTargeting : public TargetingService {
 public:
  Task<QString> LoadContent(QString location, QString defaultContent, QVariantMap parameters) override {
    const QVariantMap request = {{"location", location}, {"default", defaultContent}, {"parameters", parameters}};
    const std::optional<HttpResponse> response = co_await Post(DeploymentKey::kTargetingAddress, request);
    // Any status but 200 gives the default. A body of "B" and a newline becomes "B", while an
    // empty body with status 200 gives an empty text, not the default.
    co_return response && response->status == kHttpOk ? QString::fromUtf8(response->body).trimmed() : defaultContent;
  }
};

}  // namespace

std::unique_ptr<AnalyticsService> AnalyticsService::CreateDefault() { return std::make_unique<PostedAnalytics>(); }

std::unique_ptr<TargetingService> TargetingService::CreateDefault() { return std::make_unique<PostedTargeting>(); }

void CrashReporter::ReportUnhandledError(const QString& message) {
  // Logged first, so the message is on record even if the post fails or has no address.
  qCritical("%s", qPrintable(message));
  Detach(PostCrashReport({{"identifier", fIdentifier}, {"error", message}}), "posting a crash report");
}

void StoreEngagement::RegisterNotificationChannel() {
  PostAndForget(DeploymentKey::kEngagementAddress, {{"register", Package::kFamilyName}});
}

void StoreEngagement::TrackLaunch(const QString& toastArguments) {
  PostAndForget(DeploymentKey::kEngagementAddress, {{"launch", toastArguments}});
}

}  // namespace Kiravo
