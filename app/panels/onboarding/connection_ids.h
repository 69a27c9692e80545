#pragma once

// The ids that join the elements of the first-run slides' markup to their connection tables. The numbers are those of
// the tables and never change; markup writes `Markup.connection: <Namespace>.<Name>`.

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo {

namespace OnboardingConnection {
Q_NAMESPACE
QML_ELEMENT

enum Id {
  Scroller = 2,
  Slides = 4,
  Previous = 6,
  Next = 7,
  End = 8,
};
Q_ENUM_NS(Id)

}  // namespace OnboardingConnection

}  // namespace Kiravo
