/*
 * Makes one asynchronous call on the session bus and suspends the caller until a reply, an error
 * or the timeout of five seconds.
 */
#include "platform/desktop/session_bus.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>

namespace Kiravo {

Task<std::optional<QVariantList>> CallSessionBus(QDBusMessage call) {
  constexpr int kTimeoutMilliseconds = 5000;
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) co_return std::nullopt;

  // The watcher lives in the coroutine's frame, so its reply is still there after the wait.
  QDBusPendingCallWatcher watcher(bus.asyncCall(call, kTimeoutMilliseconds));
  Completion<bool> finished;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [finished] { finished.Complete(true); });
  co_await finished;
  if (watcher.isError()) co_return std::nullopt;
  co_return watcher.reply().arguments();
}

}  // namespace Kiravo
