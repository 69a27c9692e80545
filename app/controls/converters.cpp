/*
 * Turns flags into values for markup and back, with the subclass choosing the two values and the
 * base class handling inversion and type checks.
 */
#include "controls/converters.h"

#include <QQmlEngine>

#include "controls/theme_styles.h"
#include "platform/service_locator.h"
#include "xaml/markup_loader.h"

namespace Kiravo {
namespace {

bool IsTrue(const QVariant& value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

bool Inverts(const QVariant& parameter) { return IsTrue(parameter) || parameter.toString() == "invert"; }

}  // namespace

QVariant BooleanConverter::convert(const QVariant& value, const QVariant& parameter) const {
  // With "invert", false gives `false != true`, hence the true value.
  return ValueFor(value.typeId() == QMetaType::Bool && value.toBool() != Inverts(parameter));
}

bool BooleanConverter::convertBack(const QVariant& value, const QVariant& parameter) const {
  const QVariant trueValue = TrueValue();
  // Styles are compared by object identity, whatever pointer type each variant holds.
  if (const auto* style = trueValue.value<QObject*>()) {
    const auto* given = value.value<QObject*>();
    return given && (given == style) != Inverts(parameter);
  }
  // The type test keeps a number 1 from passing for true.
  return value.metaType() == trueValue.metaType() && (value == trueValue) != Inverts(parameter);
}

QVariant BooleanConverter::Style(const char* key) const {
  QQmlEngine& engine = Service<MarkupLoader>().Engine();
  return engine.singletonInstance<ThemeStyles*>(qmlTypeId(kMarkupModule, 1, 0, "ThemeStyles"))->property(key);
}

}  // namespace Kiravo
