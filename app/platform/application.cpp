#include "platform/application.h"

#include <QEvent>
#include <QMetaEnum>

#include "platform/failures.h"

namespace Kiravo {
namespace {

/// "the Timer event of QTimer "sharpen"": enough to find the handler.
QString Describe(const QObject* receiver, const QEvent* event) {
  const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
  QString what = QString("the %1 event of ").arg(type ? type : QByteArray::number(event->type()).constData());
  if (!receiver) return what + "nothing";
  what += receiver->metaObject()->className();
  if (!receiver->objectName().isEmpty()) what += " \"" + receiver->objectName() + '"';
  return what;
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const OwnerDestroyed&) {
    // The page or control went away meanwhile; that ends its work on purpose.
  } catch (...) {
    ReportUnhandledFailure(Describe(receiver, event), std::current_exception());
  }
  return true;
}

}  // namespace Kiravo
