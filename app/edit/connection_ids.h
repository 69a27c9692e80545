#pragma once

// The ids that join the elements of the edit page's markup to its connection table. The numbers are those of the
// page's table and never change; markup writes `Markup.connection: EditConnection.Settings`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo::EditConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  SignInPrompt = 20,
  AboutPanel = 22,
  PreferencesPanel = 23,
  BetaOverlay = 25,
  DownloadBanner = 26,
  FacebookDialog = 27,
  ListItem = 141,
  Settings = 165,
  WebEditor = 207,
  SettingsFlyout = 215,
  SettingsMenu = 216,
  PictureGrid = 224,
  ToolButton = 280,
};
Q_ENUM_NS(Id)

}  // namespace Kiravo::EditConnection
