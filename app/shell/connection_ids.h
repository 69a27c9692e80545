#pragma once

// The ids that join the elements of the main page's and the camera dialog's markup to their connection tables. The
// numbers are those of the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace MainConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  ContentScroller = 2,
  LayoutGrid = 3,
  MakeAppDefaultOverlay = 5,
  OnboardingOverlay = 6,
  AboutPanel = 7,
  PreferencesPanel = 8,
  RateTheAppOverlay = 9,
  RateTheAppPage = 10,
  BetaOverlay = 11,
  DownloadBanner = 12,
  GalleryTile = 13,
  CameraTile = 14,
  Settings = 15,
  WebEditorBanner = 16,
  WebEditor = 17,
  SettingsFlyout = 20,
  SettingsMenu = 21,
  SignInPrompt = 22,
};
Q_ENUM_NS(Id)

}  // namespace MainConnection

namespace CameraConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Popup = 2,
};
Q_ENUM_NS(Id)

}  // namespace CameraConnection

}  // namespace Kiravo
