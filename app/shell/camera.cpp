/*
 * Takes a photo in a dialog over the window and hands back the path of its file. CapturePhoto
 * looks for a video device and, if there is one, waits for ShowCameraDialog. That adds a
 * CameraDialog to the window's overlays and waits on a Completion, which the dialog fulfils when
 * its popup reports that it has finished. When no device is found or the dialog raises a
 * XamlError, the user is told and the result is empty.
 */
#include "shell/camera.h"

#include <QDateTime>
#include <QDir>

#include "controls/dialogs.h"
#include "platform/package.h"
#include "services/localized_strings.h"
#include "shell/connection_ids.h"
#include "xaml/app_window.h"
#include "xaml/user_control.h"
#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

QString NewPhotoPath() {
  const QDir folder(Package::LocalFolder() + "/Captures");
  folder.mkpath(".");
  return folder.filePath(QDateTime::currentDateTime().toString("'Photo_'yyyyMMdd_HHmmss'.jpg'"));
}

/// Its markup is the only user of the multimedia libraries, which are therefore loaded only when it is shown.
class CameraDialog : public Kiravo::UserControl {
 public:
  explicit CameraDialog(Completion<QString> photo) : fPhoto(std::move(photo)) {
    InitializeComponent("shell/camera_dialog.qml",
                        {Store(CameraConnection::Popup, fPopup).On("finished", &CameraDialog::OnFinished)});
    setParentItem(AppWindow::Current().contentItem());
    fPopup.Set("photoPath", NewPhotoPath());
    fPopup.Show();
  }

 private:
  void OnFinished(const QString& path) {
    fPopup.Hide();
    fPhoto.Complete(path);
    // The popup that is a member here is still sending the signal that runs this handler, so
    // deletion waits for the event loop.
    deleteLater();
  }

  Flyout fPopup;
  Completion<QString> fPhoto;
};

class DeviceCamera : public Camera {
 public:
  Task<std::optional<QString>> CapturePhoto() override {
    // Device nodes are neither plain files nor folders; Qt lists them under QDir::System.
    const bool hasVideoDevice = !QDir("/dev", "video*", QDir::NoSort, QDir::System).entryList().isEmpty();
    try {
      if (hasVideoDevice) co_return co_await ShowCameraDialog();
    } catch (const XamlError& error) {
      qWarning("The camera cannot be used: %s", error.what());
    }
    // C++ forbids co_await inside a catch block, so a failed dialog falls through to the message
    // for a missing device.
    co_await ShowInfoDialog(GetResourceString("NoCameraTitle"), GetResourceString("NoCameraText"));
    co_return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<Camera> Camera::CreateDefault() { return std::make_unique<DeviceCamera>(); }

Task<std::optional<QString>> ShowCameraDialog() {
  const auto showViewfinder = []() -> Task<QString> {
    // The other backend needs plug-ins that are often not installed.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    Completion<QString> photo;
    AppWindow::Current().AddOverlay(std::make_unique<CameraDialog>(photo));
    const QString taken = co_await photo;
    co_return taken;
  };
  Task<QString> shown = ShowInDialogTurn(showViewfinder);
  const QString path = co_await shown;
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

}  // namespace Kiravo
