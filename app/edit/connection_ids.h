#pragma once

// The ids that join the elements of the edit page's markup to its connection table. The numbers are those of the
// page's table and never change; markup writes `Markup.connection: EditConnection.Undo`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo::EditConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  SignInPrompt = 20,
  Overlays = 21,
  AboutPanel = 22,
  PreferencesPanel = 23,
  BetaOverlay = 25,
  DownloadBanner = 26,
  FacebookDialog = 27,
  ZoomPanel = 30,
  PictureGestures = 36,
  ListItem = 141,
  Settings = 165,
  ZoomSlider = 205,
  ZoomFactor = 206,
  WebEditor = 207,
  Undo = 210,
  Redo = 211,
  AutoFix = 212,
  Compare = 213,
  Zoom = 214,
  SettingsFlyout = 215,
  SettingsMenu = 216,
  Save = 217,
  Share = 218,
  Print = 219,
  Viewer = 220,
  PictureGrid = 224,
  PreviousPicture = 230,
  NextPicture = 231,
  NavigationError = 232,
  NavigationErrorText = 234,
  NavigationHint = 235,
  CoachMark = 239,
  CoachMarkText = 240,
  ShareOnFacebook = 279,
  ToolButton = 280,
};
Q_ENUM_NS(Id)

}  // namespace Kiravo::EditConnection
