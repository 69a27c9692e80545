#include "shell/app.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QThreadPool>

#include "accounts/sharing/task_queue_manager.h"
#include "controls/dialogs.h"
#include "controls/theme_styles.h"
#include "platform/deployment.h"
#include "platform/failures.h"
#include "platform/package.h"
#include "platform/telemetry.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/target_experiments.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

/// For the picker and the print dialog, on desktops that bring none of their own.
QPalette DialogPalette() {
  using namespace ThemeColour;
  QPalette palette{QColor(kRaised), QColor(kPanel)};
  palette.setColor(QPalette::Base, QColor(kCanvas));
  palette.setColor(QPalette::Highlight, QColor(kAccent));
  palette.setColor(QPalette::HighlightedText, QColor(kTextOnAccent));
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(role, QColor(kText));
    palette.setColor(QPalette::Disabled, role, QColor(kTextDisabled));
  }
  return palette;
}

}  // namespace

void App::ConfigureProcess() {
  QApplication::setApplicationName(Package::kFamilyName);
  QApplication::setApplicationVersion(AppUtility::GetAppVersion());
  QApplication::setDesktopFileName(Package::kFamilyName);
  QApplication::setWindowIcon(QIcon(Package::ResourcePath("pictures/kiravo.svg")));
  QApplication::setPalette(DialogPalette());
  QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

App::App(const XamlTypeTable& types) : fTypes(types) {
  RecordAppVersion();
  RecordFirstInstalledVersion();
  Service<CrashReporter>().Configure(DeploymentSetting(DeploymentKey::kCrashReportIdentifier));
  connect(qApp, &QCoreApplication::aboutToQuit, this, &App::OnSuspending);
  // A session that ends may stop the program without letting it quit.
  connect(qApp, &QGuiApplication::commitDataRequest, this, &App::OnSuspending);
  connect(&fNeighbourWatcher, &QFileSystemWatcher::directoryChanged, this,
          [this](const QString& folder) { Detach(OnNeighbourFolderChanged(folder), "App::OnNeighbourFolderChanged"); });
  ListenToToasts();
  ApplyTrackingPreference();
  TargetExperiments::Start();
  SendLaunchEvent();
  UpdateNewUserFlag();
  StoreEngagement::RegisterNotificationChannel();
}

App::~App() {
  // The pages go first, since they refer to the services. Work that is still running may end in a dialog.
  AppWindow::Current().Clear();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
  AppWindow::Current().Clear();
  ServiceLocator::Default().Reset();
  QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
}

void App::RecordAppVersion() {
  SetApplicationSettingsForKey(SettingKey::kAppVersion, AppUtility::GetFullPackageVersion());
}

void App::RecordFirstInstalledVersion() {
  const LocalSettings& settings = Service<LocalSettings>();
  if (settings.Contains(SettingKey::kFirstInstalledVersion)) return;
  const bool ranBefore = settings.Contains(SettingKey::kAppInstance);
  SetApplicationSettingsForKey(SettingKey::kFirstInstalledVersion,
                               ranBefore ? kUnrecordedFirstVersion : AppUtility::GetFullPackageVersion());
}

void App::UpdateNewUserFlag() {
  if (GetApplicationSettingsForKey(SettingKey::kAppInstance, "0").toDouble() == 0) {
    SetApplicationSettingsForKey(SettingKey::kIsNewUser, kYes);
  }
}

void App::SendLaunchEvent() { TrackActionWithData("application_launch", {{"download.source", "Kzd"}}); }

void App::ApplyTrackingPreference() {
  SetApplicationSettingsForKey(SettingKey::kTrackingEnabled, AnalyticsTracker::IsTrackingEnabled());
  AnalyticsTracker::PrepareCounters();
}

void App::ListenToToasts() {
  const ToastNotifier* notifier = &Service<ToastNotifier>();
  connect(notifier, &ToastNotifier::Activated, this, &App::OnToastActivated);
  connect(notifier, &ToastNotifier::Undelivered, this,
          [](const Toast& toast) { ShowBanner((toast.heading + '\n' + toast.text).trimmed()); });
}

void App::OnSuspending() {
  AnalyticsTracker::PauseCollection();
  TaskQueueManager::GetInstance().SaveShareQueueNow();
}

void App::OnNavigationFailed(const QString& pageType, const QString& reason) {
  Service<CrashReporter>().ReportUnhandledError("Failed to load Page " + pageType + ": " + reason);
}

}  // namespace Kiravo
