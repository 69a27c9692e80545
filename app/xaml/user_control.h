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

/// Registers a control that other markup creates under the control's name. Markup makes it as `MadeByMarkup<Control>`,
/// whose meta-object is the control's, so the type information describes the control itself. Stands after the class:
///
///   struct MainTileViewByMarkup { KIRAVO_MARKUP_CONTROL(MainTileView) };
#define KIRAVO_MARKUP_CONTROL(Control)              \
  Q_GADGET                                          \
  Q_CLASSINFO("QML.Foreign", "Kiravo::" #Control)   \
  QML_NAMED_ELEMENT(Control)                        \
                                                    \
 public:                                            \
  using QmlForeignType = MadeByMarkup<Control>;     \
  template <class, class>                           \
  friend struct QML_PRIVATE_NAMESPACE::QmlResolved; \
  template <typename... Args>                       \
  friend void QML_REGISTER_TYPES_AND_REVISIONS(const char*, int, QList<int>*)

/// The base of every class with markup. The markup holds layout and bindings; it fills the control, gives it its
/// implicit size, and reads it as `owner`, a required property of its root (`required property MainTileView owner`).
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

/// Attaches an element to a row of its owner's connection table: `Markup.connection: EditConnection.Settings`.
class Markup : public QObject {
  Q_OBJECT
  Q_PROPERTY(int connection READ Connection WRITE SetConnection)
  QML_ELEMENT
  QML_UNCREATABLE("Markup is only attached to elements")
  QML_ATTACHED(Kiravo::Markup)

 public:
  using QObject::QObject;
  static Markup* qmlAttachedProperties(QObject* element) { return new Markup(element); }

  int Connection() const { return fConnection; }
  void SetConnection(int id);

 private:
  int fConnection = 0;
};

}  // namespace Kiravo
