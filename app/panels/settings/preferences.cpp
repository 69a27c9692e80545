#include "panels/settings/preferences.h"

#include "panels/settings/jpeg_quality_page.h"
#include "panels/settings/resize_image_page.h"
#include "services/analytics.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

constexpr QSizeF kRoomyWindow(955, 785);

}  // namespace

Preferences::Preferences() {
  InitializeComponent("panels/settings/preferences.qml", Connections());
  fServicePanel.SetVisible(false);
  connect(this, &UserControl::Loaded, this, &Preferences::OnLoaded);
  FollowWindowSize([this] { OnWindowSizeChanged(); });
}

ConnectionTable Preferences::Connections() {
  return {
      Store(2, fScroller),
      Store(3, fServicePanel),
      Store(4, fJpegQualityPage),
      Store(5, fResizeImagePage),
      Store(6, fServerStageSwitch).On("toggled", &Preferences::ServerStageSwitchToggleEvent),
      Store(7, fLearnMoreLink),
      Store(8, fTrackingSwitch).On("toggled", &Preferences::TrackingSwitchToggleEvent),
  };
}

// Each page has its own panel, and the other one may have changed the choice since this one was last shown.
void Preferences::OnLoaded() { fTrackingSwitch.SetChecked(AnalyticsTracker::IsTrackingEnabled()); }

void Preferences::OnWindowSizeChanged() { fScroller.AdaptToWindow(kRoomyWindow); }

void Preferences::ServerStageSwitchToggleEvent() {
  SetApplicationSettingsForKey(SettingKey::kServerStage, fServerStageSwitch.IsChecked() ? "PROD" : "STAGE");
}

void Preferences::TrackingSwitchToggleEvent() {
  const bool enabled = fTrackingSwitch.IsChecked();
  // The report goes out on the side of the change where tracking is on.
  if (!enabled) TrackAction("Preferences", "Tracking OFF");
  AnalyticsTracker::SetTracking(enabled);
  if (enabled) TrackAction("Preferences", "Tracking ON");
}

}  // namespace Kiravo
