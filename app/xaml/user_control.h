#pragma once

#include <QtQml/qqml.h>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>
#include <vector>

#include "xaml/connections.h"
#include "xaml/markup_loader.h"

class QQmlComponent;

namespace Kiravo {

/// As the first base of a class, tells the `UserControl` base after it that markup is creating the object.
/// Qt 6.4 forgets every binding to such an object that was made while its constructor ran.
struct MarkupCreation {
  MarkupCreation() { sUnderWay = true; }
  static inline bool sUnderWay = false;
};

template <class Control>
class MadeByMarkup : MarkupCreation, public Control {};

/// The base of every class with markup. The markup holds layout and bindings; it fills the control, gives it its
/// implicit size, and sees it as `owner`.
class UserControl : public QQuickItem {
  Q_OBJECT

 public:
  explicit UserControl(QQuickItem* parent = nullptr);
  ~UserControl() override;

  /// Applies the row of the connection table that has this id, if there is one. Throws `XamlError` for an element of
  /// another class.
  void Connect(int id, QObject& element);

  void Collapse() { setVisible(false); }

 signals:
  /// The control has joined the window; raised again each time its page comes back.
  void Loaded();

 protected:
  /// Loads the markup, a path under `app/`, and connects its elements. Only the first call has an effect. In a control
  /// that other markup creates, the fields are filled at once but the bindings start only after the constructor.
  void InitializeComponent(const QString& markup, ConnectionTable connections = {});

  /// Calls `handler` whenever the control is loaded, and at every change of the window's size.
  void FollowWindowSize(const std::function<void()>& handler);

  void classBegin() override;
  void geometryChange(const QRectF& geometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  friend class Markup;

  void AdoptContent(std::unique_ptr<QObject> root);
  void CompleteContent();
  void ConnectWaitingElements();
  /// While the markup loads, elements wait, since a failure cannot be thrown through the loader.
  void OnElementCreated(int id, QObject& element);

  ConnectionTable fConnections;
  std::vector<std::pair<int, QPointer<QObject>>> fWaitingElements;
  bool fContentLoaded = false;
  bool fLoading = false;
  const bool fMadeByMarkup = std::exchange(MarkupCreation::sUnderWay, false);
  std::unique_ptr<QQmlContext> fContext;
  std::unique_ptr<QQmlComponent> fComponent;
  std::unique_ptr<QQuickItem> fContent;
  /// This control while its handlers may run: from the end of the loading until just before the elements go.
  std::shared_ptr<QObject*> fHandlerTarget = std::make_shared<QObject*>(nullptr);
};

/// Makes the enumeration of a class's connection ids known to markup under the name of its namespace, so that an
/// element writes `Markup.connection: EditConnection.Undo` and the table `Wire<Button>(EditConnection::Undo)`:
///
///   namespace EditConnection {
///   Q_NAMESPACE
///   enum Id { Undo = 210 };
///   Q_ENUM_NS(Id)
///   inline const MarkupNames kMarkupNames{staticMetaObject};
///   }
struct MarkupNames {
  explicit MarkupNames(const QMetaObject& ids);
  /// Those made so far; the markup loader registers them before it loads anything.
  static std::vector<const QMetaObject*>& All();
  /// The same for the classes that markup only reads.
  static std::vector<std::function<void()>>& Types();
};

/// Makes a class that markup reads but never creates, such as a tool's state, known to it by the class's name, so that
/// markup declares `property CropState crop` rather than an untyped object:
///
///   inline const MarkupType<CropState> kCropStateType;
template <class T>
struct MarkupType {
  MarkupType() {
    MarkupNames::Types().push_back([] {
      const QString name = QString(T::staticMetaObject.className()).section("::", -1);
      qmlRegisterUncreatableType<T>(kMarkupModule, 1, 0, qPrintable(name), name + " is made by the code");
    });
  }
};

/// Attaches an element to a row of its owner's connection table: `Markup.connection: EditConnection.Undo`.
class Markup : public QObject {
  Q_OBJECT
  Q_PROPERTY(int connection READ Connection WRITE SetConnection)
  QML_ATTACHED(Markup)

 public:
  using QObject::QObject;
  static Markup* qmlAttachedProperties(QObject* element) { return new Markup(element); }

  int Connection() const { return fConnection; }
  void SetConnection(int id);

 private:
  int fConnection = 0;
};

}  // namespace Kiravo
