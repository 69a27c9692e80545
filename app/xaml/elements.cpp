/*
 * Reaches members of markup objects by name through Qt's meta-object system. Get and Set
 * dereference the object, so the handle must not be empty.
 */
#include "xaml/elements.h"

#include <QMetaProperty>

#include "xaml/app_window.h"

namespace Kiravo {
namespace {

QMetaProperty FindProperty(const QObject& object, const char* name) {
  const QMetaObject& type = *object.metaObject();
  // An unknown name gives index -1 and so an invalid property; reading it yields an empty variant,
  // which converts to false or 0.
  const QMetaProperty property = type.property(type.indexOfProperty(name));
  if (!property.isValid()) qWarning("%s has no property %s", type.className(), name);
  return property;
}

}  // namespace

QVariant Element::Get(const char* property) const { return FindProperty(*fObject, property).read(fObject); }

void Element::Set(const char* property, const QVariant& value) const {
  if (!FindProperty(*fObject, property).write(fObject, value)) qWarning("The property %s cannot be set", property);
}

void Element::Call(const char* method) const { QMetaObject::invokeMethod(fObject, method); }

bool IsOfClass(const QObject& object, const char* className) {
  // The class of a QML component is called "<name>_QMLTYPE_<number>".
  const QByteArray componentPrefix = QByteArray(className) + "_QMLTYPE_";
  // Walks up the bases, so "Rating" matches "Rating_QMLTYPE_7" and also a component derived from
  // it.
  for (const QMetaObject* type = object.metaObject(); type; type = type->superClass()) {
    const QByteArrayView name(type->className());
    if (name == className || name.startsWith(componentPrefix)) return true;
  }
  return false;
}

void ScrollViewer::AdaptToWindow(QSizeF roomyWindow) const {
  const AppWindow& window = AppWindow::Current();
  // One short side is enough: a window of 900 x 800 against a roomy 1000 x 700 allows scrolling.
  Set("scrollingAllowed", window.width() < roomyWindow.width() || window.height() < roomyWindow.height());
}

}  // namespace Kiravo
