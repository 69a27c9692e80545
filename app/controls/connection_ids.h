#pragma once

// The ids that join the elements of the shared controls' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace DialogConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Popup = 2,
  Field = 3,
};
Q_ENUM_NS(Id)

}  // namespace DialogConnection

namespace WebViewConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Page = 2,
};
Q_ENUM_NS(Id)

}  // namespace WebViewConnection

namespace CampaignConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  States = 2,
  Close = 6,
  No = 8,
  Yes = 9,
};
Q_ENUM_NS(Id)

}  // namespace CampaignConnection

namespace DoNotMissConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  States = 2,
  No = 9,
  Yes = 10,
};
Q_ENUM_NS(Id)

}  // namespace DoNotMissConnection

}  // namespace Kiravo
