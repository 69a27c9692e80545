#pragma once

// The ids that join the elements of the accounts' dialogs' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace FacebookConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Content = 2,
  Buttons = 3,
  Message = 4,
  Caption = 5,
  Cancel = 6,
  Share = 7,
};
Q_ENUM_NS(Id)

}  // namespace FacebookConnection

namespace UserInfoConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Popup = 1,
  Page = 23,
  Cancel = 24,
};
Q_ENUM_NS(Id)

}  // namespace UserInfoConnection

namespace SignInConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Scroller = 2,
  Cancel = 3,
  ProgressRing = 4,
  Buttons = 5,
  Corvane = 6,
  Google = 7,
  Facebook = 8,
  SignUp = 9,
};
Q_ENUM_NS(Id)

}  // namespace SignInConnection

}  // namespace Kiravo
