#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace Kiravo {

/// The QML module that holds the shared controls and the classes of the type tables.
inline constexpr char kMarkupModule[] = "Kiravo";

/// Makes objects from the markup that is compiled into the program. Markup sees the texts, the window and the desktop
/// as the module's singletons `Strings`, `AppWindow` and `Desktop`.
class MarkupLoader {
 public:
  MarkupLoader();
  ~MarkupLoader();

  QQmlEngine& Engine() { return *fEngine; }

  /// `markup` is a path under `app/`, an absolute one, or an address in the resources. Throws `XamlError` when it
  /// cannot be loaded.
  std::unique_ptr<QQmlComponent> Load(const QString& markup);
  std::unique_ptr<QObject> Create(const QString& markup, const QVariantMap& properties = {});

  /// A component of `app/controls/basic`, by its name.
  std::unique_ptr<QObject> CreateControl(const QString& name);
  /// Where the module keeps those components: "qrc:/Kiravo/controls/basic/".
  static QString ControlsFolder();

 private:
  std::unique_ptr<QQmlEngine> fEngine;
};

/// What markup may ask of the desktop, as the singleton `Desktop`.
class MarkupDesktop : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Desktop)
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE void launch(const QUrl& address) const;
  /// The address of a file of `resources/`.
  Q_INVOKABLE QUrl resource(const QString& relativePath) const;
  /// Whether a deployment setting has a value.
  Q_INVOKABLE bool isConfigured(const QString& setting) const;
};

}  // namespace Kiravo
