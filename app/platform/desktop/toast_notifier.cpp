/*
 * Sends toasts to the desktop's notification service and passes on the clicks on them. Show starts
 * Deliver, which subscribes to the service's signal once, sends the toast and remembers the number
 * it is given. OnActionInvoked looks that number up when a click arrives. A toast whose call
 * yields nothing is handed back through Undelivered.
 */
#include "platform/desktop/toast_notifier.h"

#include <QDBusConnection>
#include <QSet>

#include "platform/desktop/session_bus.h"
#include "platform/failures.h"
#include "platform/package.h"

namespace Kiravo {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

QDBusMessage NotifyCall(const Toast& toast) {
  constexpr uint kReplacesNone = 0;
  constexpr int kDefaultExpiry = -1;
  const QString summary = toast.heading.isEmpty() ? Package::kDisplayName : toast.heading;
  // Actions are pairs of a key and a label; "default" is the key for a click on the notification
  // itself.
  const QStringList actions = {"default", Package::kDisplayName};
  QVariantMap hints = {{"desktop-entry", Package::kFamilyName}};
  if (!toast.imagePath.isEmpty()) hints.insert("image-path", toast.imagePath);

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
  // The service may read the body as markup, so the text is escaped to appear as written.
  call.setArguments({Package::kDisplayName, kReplacesNone, Package::kFamilyName, summary, toast.text.toHtmlEscaped(),
                     actions, hints, kDefaultExpiry});
  return call;
}

class DesktopToastNotifier : public ToastNotifier {
  Q_OBJECT

 public:
  void Show(const Toast& toast) override { Detach(Deliver(toast), "DesktopToastNotifier::Deliver"); }

 private slots:
  void OnActionInvoked(uint id, const QString& action) {
    // The signal also arrives for other applications' notifications. Removing the number tells
    // ours apart and lets each toast activate only once.
    if (fShown.remove(id)) emit Activated(action);
  }

 private:
  Task<> Deliver(Toast toast) {
    // The bus is left alone until the first toast, to keep it out of the start-up.
    if (!std::exchange(fListening, true)) {
      QDBusConnection::sessionBus().connect(kService, kPath, kService, "ActionInvoked", this,
                                            SLOT(OnActionInvoked(uint, QString)));
    }
    const std::optional<QVariantList> reply = co_await WhileAlive(this, CallSessionBus(NotifyCall(toast)));
    if (reply) {
      fShown.insert(reply->value(0).toUInt());
    } else {
      emit Undelivered(toast);
    }
  }

  QSet<uint> fShown;
  bool fListening = false;
};

}  // namespace

std::unique_ptr<ToastNotifier> ToastNotifier::CreateDefault() { return std::make_unique<DesktopToastNotifier>(); }

}  // namespace Kiravo

#include "platform/failures.h"
#include "toast_notifier.moc"
