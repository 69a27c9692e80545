#pragma once

// The ids that join the elements of the prompts' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace RateTheAppConnection {
Q_NAMESPACE

enum Id {
  Cancel = 3,
  Rating = 4,
  Submit = 5,
};
Q_ENUM_NS(Id)

inline const MarkupNames kMarkupNames{staticMetaObject};

}  // namespace RateTheAppConnection

namespace MakeAppDefaultConnection {
Q_NAMESPACE

enum Id {
  Cancel = 3,
  Submit = 4,
};
Q_ENUM_NS(Id)

inline const MarkupNames kMarkupNames{staticMetaObject};

}  // namespace MakeAppDefaultConnection

namespace BetaUserConnection {
Q_NAMESPACE

enum Id {
  Page = 2,
};
Q_ENUM_NS(Id)

inline const MarkupNames kMarkupNames{staticMetaObject};

}  // namespace BetaUserConnection

namespace DownloadConnection {
Q_NAMESPACE

enum Id {
  Close = 3,
};
Q_ENUM_NS(Id)

inline const MarkupNames kMarkupNames{staticMetaObject};

}  // namespace DownloadConnection

}  // namespace Kiravo
