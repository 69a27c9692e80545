#pragma once

// The ids that join the elements of the settings panels' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace PreferencesConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Scroller = 2,
  ServicePanel = 3,
  JpegQuality = 4,
  ResizeImage = 5,
  ServerStageSwitch = 6,
  LearnMoreLink = 7,
  TrackingSwitch = 8,
  FacebookPanel = 9,
  FacebookUser = 10,
  FacebookLogout = 11,
};
Q_ENUM_NS(Id)

}  // namespace PreferencesConnection

namespace AboutConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  UsOnlyPanel = 3,
  LegalTermsLink = 4,
  Version = 8,
  Credits = 9,
  Close = 11,
};
Q_ENUM_NS(Id)

}  // namespace AboutConnection

namespace JpegQualityConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Heading = 2,
  Percent = 3,
  Slider = 4,
  Maximum = 5,
  VeryHigh = 6,
  High = 7,
  Medium = 8,
  Low = 9,
};
Q_ENUM_NS(Id)

}  // namespace JpegQualityConnection

namespace ResizeImageConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Slider = 2,
  Pixels = 3,
  Original = 4,
  Pixels800 = 5,
  Pixels1366 = 6,
  Pixels1920 = 7,
  Pixels2000 = 8,
  Pixels4000 = 9,
  Custom = 10,
};
Q_ENUM_NS(Id)

}  // namespace ResizeImageConnection

namespace SettingsMenuConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  SignIn = 2,
  UserPanel = 3,
  TryMarlette = 4,
  TryMarletteAgain = 5,
  Preferences = 6,
  AboutApp = 7,
  SendFeedback = 8,
  SignOutPanel = 9,
  SignOut = 10,
  UserName = 11,
  UserEmail = 12,
};
Q_ENUM_NS(Id)

}  // namespace SettingsMenuConnection

}  // namespace Kiravo
