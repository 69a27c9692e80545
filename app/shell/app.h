#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QUrl>

#include "platform/async.h"
#include "services/new_image_data.h"
#include "xaml/metadata_provider.h"

namespace Kiravo {

class Frame;

/// One run of the application: its start-up, the ways it is activated, and its end, which takes every service with it.
class App : public QObject, public IXamlMetadataProvider {
  Q_OBJECT

 public:
  /// Gives Qt the application's name and look; once, after the QApplication is made.
  static void ConfigureProcess();

  explicit App(const XamlTypeTable& types);
  ~App() override;

  /// Makes paths absolute, so that the arguments mean the same to an instance that runs in another folder.
  static QStringList ResolveArguments(const QStringList& arguments);
  /// Serves a start of the program: a path or a file address opens that picture, any other address is a protocol
  /// activation, and no argument is a plain launch.
  void Activate(const QStringList& arguments);

  enum class Launch { kShowWindow, kPrelaunch };
  void OnLaunched(Launch launch = Launch::kShowWindow);

  enum class Neighbours { kNone, kOfFolder };
  Task<> OnFileActivated(QString path, Neighbours neighbours);
  Task<> OnProtocolActivated(QUrl address);
  void OnToastActivated(const QString& arguments);

  const IXamlType* GetXamlType(const QString& fullName) override { return fTypes.GetXamlType(fullName); }
  const IXamlType* GetXamlType(QMetaType type) override { return fTypes.GetXamlType(type); }

 private:
  // Start-up and end, in app.cpp.
  static void RecordAppVersion();
  static void RecordFirstInstalledVersion();
  static void UpdateNewUserFlag();
  static void SendLaunchEvent();
  static void ApplyTrackingPreference();
  void ListenToToasts();
  void OnSuspending();
  void OnNavigationFailed(const QString& pageType, const QString& reason);

  // Activation, in activation.cpp.
  Frame& RootFrame();
  /// Null unless the edit page is the current one.
  IPictureHost* PictureHost();
  void ShowMainPageIfEmpty();
  /// Hands the picture to the edit page, navigating there unless it is shown.
  void OpenPicture(const NewImageData& image);
  Task<> OpenSharedPicture(QUrl address);
  Task<> OnNeighbourFolderChanged(QString folder);
  /// What every activation but a toast's ends with.
  void FinishActivation();

  XamlMetaDataProvider fTypes;
  QFileSystemWatcher fNeighbourWatcher;
  bool fRunning = false;
};

}  // namespace Kiravo
