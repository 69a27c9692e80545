#include "harness/fake_desktop.h"

#include <QPdfWriter>

#include <stdexcept>

#include "platform/credential_vault.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/printer.h"
#include "platform/network_monitor.h"
#include "platform/service_locator.h"
#include "platform/telemetry.h"
#include "shell/camera.h"

namespace test {
namespace {

using namespace Kiravo;

template <class Interface>
struct Fake : Interface {
  using Served = Interface;
  explicit Fake(FakeDesktop& desktop) : desktop(desktop) {}
  FakeDesktop& desktop;
};

/// Like the real services, the stand-ins answer only after the event loop has turned.
template <class T>
Task<T> Later(T value) {
  // The value is a by-value parameter, so the coroutine still owns it after the caller has
  // returned.
  Completion<T> answer;
  answer.Complete(std::move(value));
  co_return co_await answer;
}

// A missing key gives nothing, which differs from a key whose stored string is empty.
std::optional<QString> Find(const QHash<QString, QString>& values, const QString& key) {
  return values.contains(key) ? std::optional(values[key]) : std::nullopt;
}

// Pickers and the camera draw from one queue, so a test lists the paths in the order of the
// requests. This is no coroutine: the path is taken at the call, not at the await. With "a" and
// "b" queued, the first call leaves only "b", even if its task is never awaited.
Task<std::optional<QString>> NextFile(FakeDesktop& desktop) {
  return Later(desktop.pickedFiles.isEmpty() ? std::nullopt : std::optional(desktop.pickedFiles.takeFirst()));
}

struct FakePicker : Fake<FilePicker> {
  using Fake::Fake;
  Task<std::optional<QString>> Pick(Mode, FilePickerOptions options) override {
    // Noted before the queue is looked at, so a cancelled picker counts as shown too.
    desktop.pickersShown << options;
    return NextFile(desktop);
  }
};

struct FakeCamera : Fake<Camera> {
  using Fake::Fake;
  Task<std::optional<QString>> CapturePhoto() override { return NextFile(desktop); }
};

struct FakeLauncher : Fake<Launcher> {
  using Fake::Fake;
  bool LaunchUri(const QUrl& address) override {
    desktop.launched << address;
    return true;
  }
  bool LaunchDefaultAppsSettings() override {
    ++desktop.defaultAppsSettingsOpened;
    return true;
  }
};

struct FakeNotifier : Fake<ToastNotifier> {
  using Fake::Fake;
  void Show(const Toast& toast) override { desktop.toasts << toast; }
};

struct FakePrinter : Fake<Printer> {
  using Fake::Fake;
  Task<PrintOutcome> Print(QImage picture, QString, QString fileName) override {
    // The offered name is noted even if the user then cancels, but the picture only when printing
    // goes ahead.
    desktop.printFilesOffered << fileName;
    if (desktop.printToPdf.isEmpty()) return Later(PrintOutcome::kCancelled);
    desktop.printed << picture;
    QPdfWriter page(desktop.printToPdf);
    // PaintPage has finished before Later starts, so the local writer need not outlive this call.
    return Later(PaintPage(page, picture) ? PrintOutcome::kSubmitted : PrintOutcome::kFailed);
  }
};

struct FakeSharing : Fake<FileSharing> {
  using Fake::Fake;
  Task<ShareOutcome> SharePicture(QString path) override {
    desktop.sharedFiles << path;
    return Later(desktop.shareOutcome);
  }
  Task<std::optional<QString>> RedeemToken(QString token) override { return Later(Find(desktop.filesByToken, token)); }
};

struct FakeNetwork : Fake<NetworkMonitor> {
  using Fake::Fake;
  bool HasInternetAccess() override { return desktop.online; }
};

struct FakeVault : Fake<CredentialVault> {
  using Fake::Fake;
  Task<std::optional<QString>> Read(QString resource) override {
    desktop.secretsRead << resource;
    return Later(Find(desktop.secrets, resource));
  }
  void Write(const QString& resource, const QString& secret) override { desktop.secrets[resource] = secret; }
  void Remove(const QString& resource) override { desktop.secrets.remove(resource); }
};

struct FakeAnalytics : Fake<AnalyticsService> {
  using Fake::Fake;
  void TrackAction(const QString& name, const QVariantMap& context) override {
    desktop.actions << name;
    desktop.actionData[name] = context;
  }
  // Switching collection has no effect here: actions are noted even while it is paused.
  void EnableCollection() override {}
  void StartCollection() override {}
  void PauseCollection() override {}
};

struct FakeTargeting : Fake<TargetingService> {
  using Fake::Fake;
  Task<QString> LoadContent(QString location, QString defaultContent, QVariantMap) override {
    // Since this is no coroutine, the exception leaves the call itself and no task is returned.
    if (!desktop.targetingFailure.isEmpty()) throw std::runtime_error(desktop.targetingFailure.toStdString());
    return Later(desktop.variants.value(location, defaultContent));
  }
};

template <class... Fakes>
void RegisterAll(FakeDesktop& desktop) {
  (ServiceLocator::Default().Register<typename Fakes::Served>([&desktop] { return std::make_shared<Fakes>(desktop); }),
   ...);
}

}  // namespace

void FakeDesktop::Install() {
  RegisterAll<FakePicker, FakeCamera, FakeLauncher, FakeNotifier, FakePrinter, FakeSharing, FakeNetwork, FakeVault,
              FakeAnalytics, FakeTargeting>(*this);
}

}  // namespace test
