// The ways into the application: launch, a file, an address, a toast.

#include <QFileInfo>
#include <QUrlQuery>

#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/sharing/task_queue_manager.h"
#include "controls/dialogs.h"
#include "platform/deployment.h"
#include "platform/desktop/file_sharing.h"
#include "platform/failures.h"
#include "platform/telemetry.h"
#include "services/analytics.h"
#include "services/application_settings.h"
#include "shell/app.h"
#include "shell/connection_ids.h"
#include "xaml/app_window.h"
#include "xaml/frame.h"

namespace Kiravo {
namespace {

constexpr char kPicturePageFailure[] = "Failed to create initial pages.";
constexpr char kMainPageFailure[] = "Initial Page creation failed.";

QString ResolveArgument(const QString& argument) {
  const QUrl address(argument);
  if (address.isLocalFile()) return address.toLocalFile();
  // A file's name may hold a colon too.
  const bool isPath = address.scheme().isEmpty() || QFileInfo::exists(argument);
  return isPath ? QFileInfo(argument).absoluteFilePath() : argument;
}

}  // namespace

QStringList App::ResolveArguments(const QStringList& arguments) {
  QStringList resolved;
  for (const QString& argument : arguments) {
    if (!argument.isEmpty()) resolved << ResolveArgument(argument);
  }
  return resolved;
}

void App::Activate(const QStringList& arguments) {
  const QString subject = ResolveArguments(arguments).value(0);
  if (subject.isEmpty()) {
    OnLaunched();
  } else if (subject.startsWith('/')) {
    Detach(OnFileActivated(subject, Neighbours::kOfFolder), "App::OnFileActivated");
  } else {
    Detach(OnProtocolActivated(QUrl(subject)), "App::OnProtocolActivated");
  }
}

void App::OnLaunched(Launch launch) {
  RootFrame();
  if (launch != Launch::kPrelaunch) {
    ShowMainPageIfEmpty();
    AppWindow::Current().Activate();
  }
  FinishActivation();
}

Task<> App::OnFileActivated(QString path, Neighbours neighbours) {
  NewImageData image = NewImageData::ForFile(path);
  if (neighbours == Neighbours::kOfFolder) {
    const QFileInfo folder(QFileInfo(image.File).path());
    if (folder.isReadable()) fNeighbourWatcher.addPath(folder.filePath());
    const auto listFolder = [path] { return NewImageData::WithNeighbours(path); };
    image = co_await WhileAlive(this, RunInBackground(listFolder));
  }
  TrackAction("SelectImage", "OpenWith");
  const bool editPageWasShown = PictureHost() != nullptr;
  OpenPicture(image);
  if (!editPageWasShown) AppWindow::Current().SetBackButtonVisible(false);
  AppWindow::Current().Activate();
  FinishActivation();
}

Task<> App::OnProtocolActivated(QUrl address) {
  // The browser hands a sign-in back; the window that waits for it comes to the front.
  if (IdentitySettings::IsSignInConfigured() && VxsConnection::GetInstance().ContinueRedirect(address)) {
    ShowMainPageIfEmpty();
    FinishActivation();
    AppWindow::Current().Activate();
    co_return;
  }
  const QString photosScheme = DeploymentSetting(DeploymentKey::kPhotosIntegrationScheme);
  if (!photosScheme.isEmpty() && address.scheme() == photosScheme.toLower()) {
    co_await OpenSharedPicture(address);
  } else {
    ShowMainPageIfEmpty();
    TrackAction("AppLaunched", "Kzd");
  }
  FinishActivation();
  AppWindow::Current().Activate();
}

void App::OnToastActivated(const QString& arguments) {
  if (AnalyticsTracker::IsTrackingEnabled()) StoreEngagement::TrackLaunch(arguments);
  TrackAction("AppLaunched", "ToastNotification");
  ShowMainPageIfEmpty();
  AppWindow::Current().Activate();
}

Frame& App::RootFrame() {
  AppWindow& window = AppWindow::Current();
  if (!window.Content()) {
    window.SetContent(std::make_unique<Frame>(*this));
    connect(window.Content(), &Frame::NavigationFailed, this, &App::OnNavigationFailed);
  }
  return *window.Content();
}

IPictureHost* App::PictureHost() { return dynamic_cast<IPictureHost*>(RootFrame().CurrentPage()); }

void App::ShowMainPageIfEmpty() {
  if (!RootFrame().CurrentPage() && !RootFrame().Navigate(kMainPageType))
    Detach(ShowInfoDialog({}, kMainPageFailure), "App::ShowInfoDialog");
}

void App::OpenPicture(const NewImageData& image) {
  if (IPictureHost* host = PictureHost()) {
    host->OpenActivatedImage(image);
    return;
  }
  Frame& frame = RootFrame();
  if (frame.CurrentPageType() != kMainPageType) {
    while (frame.GoBack()) continue;
  }
  SetApplicationSettingsForKey(SettingKey::kSelectedImageDisplayName, image.DisplayName);
  if (!frame.Navigate(kEditPageType, QVariant::fromValue(image)))
    Detach(ShowInfoDialog({}, kPicturePageFailure), "App::ShowInfoDialog");
}

Task<> App::OpenSharedPicture(QUrl address) {
  const QString form = address.query(QUrl::FullyEncoded).replace('+', "%20");
  const QString token = QUrlQuery(form).queryItemValue("InputToken", QUrl::FullyDecoded);
  TrackAction("ImageOpened", "Microsoft Protocol");
  std::optional<QString> path;
  if (!token.isEmpty()) path = co_await WhileAlive(this, Service<FileSharing>().RedeemToken(token));

  if (!path) {
    ShowMainPageIfEmpty();
  } else if (RootFrame().CurrentPage()) {
    OpenPicture(NewImageData::ForFile(*path));
  } else if (!RootFrame().Navigate(kMainPageType, QVariant::fromValue(NewImageData::ForFile(*path)))) {
    Detach(ShowInfoDialog({}, kPicturePageFailure), "App::ShowInfoDialog");
  }
}

Task<> App::OnNeighbourFolderChanged(QString folder) {
  // The user may have stepped on since the activation, so the page says which picture the list is for.
  const NewImageData shown = PictureHost() ? PictureHost()->CurrentImage() : NewImageData();
  if (!shown.NeighbourFiles || QFileInfo(shown.File).path() != folder) co_return;
  const auto listFolder = [path = shown.File] { return NewImageData::WithNeighbours(path); };
  const NewImageData image = co_await WhileAlive(this, RunInBackground(listFolder));

  IPictureHost* host = PictureHost();
  if (host && host->CurrentImage().File == image.File) {
    host->UpdateNeighbours(image);
  } else {
    Detach(OnNeighbourFolderChanged(folder), "App::OnNeighbourFolderChanged");
  }
}

void App::FinishActivation() {
  Detach(TaskQueueManager::GetInstance().InitializeAsync(), "InitializeAsync, from App::FinishActivation");
  if (!std::exchange(fRunning, true)) {
    const AppWindow& window = AppWindow::Current();
    AnalyticsTracker::ReportCountersAndStartCollection();
    TrackAction("ScreenResolution", QString("%1x%2").arg(window.width()).arg(window.height()));
  }
  UpdateNewUserFlag();
}

}  // namespace Kiravo
