#pragma once

// The ids that join the elements of the prompts' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace RateTheAppConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Cancel = 3,
  Rating = 4,
  Submit = 5,
};
Q_ENUM_NS(Id)

}  // namespace RateTheAppConnection

namespace MakeAppDefaultConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Cancel = 3,
  Submit = 4,
};
Q_ENUM_NS(Id)

}  // namespace MakeAppDefaultConnection

namespace BetaUserConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Page = 2,
};
Q_ENUM_NS(Id)

}  // namespace BetaUserConnection

namespace DownloadConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Close = 3,
};
Q_ENUM_NS(Id)

}  // namespace DownloadConnection

}  // namespace Kiravo
