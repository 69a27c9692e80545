/*
 * Subscribes the handlers of a connection row to signals that are looked up by name at run time.
 * Each handler gets a relay object owned by the element; when the signal fires, the relay packs
 * the raw arguments into variants and calls the handler. Relays reach the owner through a shared
 * pointer to a pointer, so clearing that pointer silences them.
 */
#include "xaml/connections.h"

#include <QMetaMethod>

#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

QMetaMethod FindSignal(const QObject& element, const char* name) {
  const QMetaObject& type = *element.metaObject();
  // Runs from the last index down, so a signal of a derived class is found before one of the same
  // name in its base.
  for (int index = type.methodCount() - 1; index >= 0; --index) {
    const QMetaMethod method = type.method(index);
    const bool isCopyWithFewerArguments = method.attributes() & QMetaMethod::Cloned;
    if (method.methodType() == QMetaMethod::Signal && !isCopyWithFewerArguments && method.name() == name) return method;
  }
  throw XamlError(XamlError::Kind::kInvalidArgument, QString("%1 has no signal %2").arg(type.className(), name));
}

/// Receives a signal that is known only by name, through a slot that no meta-object lists. Lives as long as the sender.
class SignalRelay : public QObject {
 public:
  SignalRelay(QObject& sender, const QMetaMethod& signal, int connection, std::shared_ptr<QObject*> owner,
              ConnectionRow::Handler handler)
      : QObject(&sender),
        fSignal(signal),
        fConnection(connection),
        fOwner(std::move(owner)),
        fHandler(std::move(handler)) {
    // SignalRelay has no Q_OBJECT, so staticMetaObject is QObject's, and its method count is the
    // first index that QObject does not use.
    QMetaObject::connect(&sender, signal.methodIndex(), this, staticMetaObject.methodCount());
  }

  int qt_metacall(QMetaObject::Call call, int id, void** values) override {
    // QObject subtracts its own method count, so the relay's slot arrives here as 0; returning -1
    // tells Qt that the call was handled.
    id = QObject::qt_metacall(call, id, values);
    if (id != 0 || call != QMetaObject::InvokeMetaMethod) return id;
    QObject* owner = *fOwner;
    if (!owner) return -1;
    // An exception must not unwind through the markup's engine, which emitted the signal.
    try {
      fHandler(*owner, parent(), Arguments(values));
    } catch (...) {
      ReportUnhandledFailure(ConnectionRow::Describe(*owner, fConnection, fSignal.name().constData()),
                             std::current_exception());
    }
    return -1;
  }

 private:
  QVariantList Arguments(void** values) const {
    QVariantList arguments;
    for (int index = 0; index < fSignal.parameterCount(); ++index) {
      const QMetaType type = fSignal.parameterMetaType(index);
      // values[0] is the place for a return value, so parameter 0 is at values[1].
      const void* value = values[index + 1];
      arguments << (type.id() == QMetaType::QVariant ? *static_cast<const QVariant*>(value) : QVariant(type, value));
    }
    return arguments;
  }

  QMetaMethod fSignal;
  int fConnection;
  std::shared_ptr<QObject*> fOwner;
  ConnectionRow::Handler fHandler;
};

}  // namespace

QString ConnectionRow::Describe(const QObject& owner, int id, const char* signal) {
  return QString("%1, connection %2, %3").arg(owner.metaObject()->className()).arg(id).arg(signal);
}

void ConnectionRow::Connect(QObject& element, const std::shared_ptr<QObject*>& owner) const {
  if (!IsOfClass(element, fClassName)) {
    throw XamlError(
        XamlError::Kind::kInvalidCast,
        QString("Connection %1 is a %2, not a %3").arg(fId).arg(element.metaObject()->className(), fClassName));
  }
  // Must follow the class check, because the setters made by Store cast without checking.
  if (fStore) fStore(&element);
  for (const auto& [signal, handler] : fEvents)
    new SignalRelay(element, FindSignal(element, signal), fId, owner, handler);
}

}  // namespace Kiravo
