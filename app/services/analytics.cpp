/*
 * Gates usage reports by the stored tracking choice and counts image events between reports. The
 * counts live in the settings store, so they outlast a run until
 * `ReportCountersAndStartCollection` sends and clears them. `PrepareCounters` has to run before
 * that, because the default service ignores a start until collection is enabled.
 */
#include "services/analytics.h"

#include "platform/telemetry.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

/// In the order of `AnalyticsTracker::Counter`.
constexpr const char* kCounterNames[] = {"ImageOpened", "ImageSaved", "ImageShared"};

QString CounterKey(const char* name) { return QString("QUILLETSESSIONDATA/") + name; }

}  // namespace

void TrackAction(const QString& category, const QString& action) { TrackActionWithData(category + ": " + action, {}); }

void TrackActionWithData(const QString& name, const QVariantMap& context) {
  if (!AnalyticsTracker::IsTrackingEnabled()) return;
  // Name and context are captured by value, since the caller may have returned when this runs.
  PostToUiThread([name, context] { Service<AnalyticsService>().TrackAction(name, context); });
}

namespace AnalyticsTracker {

bool IsTrackingEnabled() { return GetApplicationSettingsForKey(SettingKey::kTrackingEnabled, true); }

void SetTracking(bool enabled) {
  SetApplicationSettingsForKey(SettingKey::kTrackingEnabled, enabled);
  if (enabled) {
    PrepareCounters();
  } else {
    // Calls the service directly: the choice stored above already makes this namespace's
    // `PauseCollection` do nothing.
    Service<AnalyticsService>().PauseCollection();
  }
}

void PrepareCounters() {
  if (!IsTrackingEnabled()) return;
  for (const char* name : kCounterNames) {
    // Only absent counters are created, so counts left by an earlier run survive.
    if (!Service<LocalSettings>().Contains(CounterKey(name))) SetApplicationSettingsForKey(CounterKey(name), 0);
  }
  Service<AnalyticsService>().EnableCollection();
}

void Count(Counter counter) {
  if (IsTrackingEnabled()) IncrementApplicationSetting(CounterKey(kCounterNames[static_cast<size_t>(counter)]));
}

void ReportCountersAndStartCollection() {
  if (!IsTrackingEnabled()) return;
  QVariantMap counts;
  for (const char* name : kCounterNames) {
    // Zero counts are left out: three images opened and none saved or shared give {"ImageOpened":
    // 3}.
    if (const int count = GetApplicationSettingsForKey(CounterKey(name), 0)) counts.insert(name, count);
    SetApplicationSettingsForKey(CounterKey(name), 0);
  }
  Service<AnalyticsService>().StartCollection();
  TrackActionWithData("ImageData", counts);
}

void PauseCollection() {
  if (IsTrackingEnabled()) Service<AnalyticsService>().PauseCollection();
}

}  // namespace AnalyticsTracker

}  // namespace Kiravo
