/*
 * Hands work to the interface thread's event loop or to Qt's global thread pool.
 */
#include "platform/async.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace Kiravo {

void PostToUiThread(std::function<void()> work) {
  // Before the application object exists, or after it has gone, the work is dropped. Otherwise it
  // is queued, so it never runs inside this call.
  if (QObject* application = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
  }
}

void StartOnThreadPool(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

}  // namespace Kiravo
