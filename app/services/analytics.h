#pragma once

#include <QString>
#include <QVariantMap>

namespace Kiravo {

/// Reports "category: action" unless the user has switched tracking off. Safe on any thread; never waits or fails.
void TrackAction(const QString& category, const QString& action);
/// The same for an action that carries values.
void TrackActionWithData(const QString& name, const QVariantMap& context);

/// The switch that gates every report, and the counts of one run.
namespace AnalyticsTracker {

enum class Counter { kImageOpened, kImageSaved, kImageShared };

/// Follows the stored choice from the first instant of a run, so that nothing is sent against an opt-out.
bool IsTrackingEnabled();
void SetTracking(bool enabled);

/// Creates the counters at their first use and enables the service's collection.
void PrepareCounters();
void Count(Counter counter);

/// Reports the counts gathered since the last report, resets them and starts lifecycle collection.
void ReportCountersAndStartCollection();
void PauseCollection();

}  // namespace AnalyticsTracker

}  // namespace Kiravo
