#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace Kiravo {

/// Lets markup bind a flag to one of two values. A `parameter` of true or "invert" swaps them.
class BooleanConverter : public QObject {
  Q_OBJECT

 public:
  /// A value that is no flag counts as false, inverted or not. Invalid when the style to give does not exist.
  Q_INVOKABLE QVariant convert(const QVariant& value, const QVariant& parameter = {}) const;
  /// False for a value of the wrong kind.
  Q_INVOKABLE bool convertBack(const QVariant& value, const QVariant& parameter = {}) const;

 protected:
  virtual QVariant ValueFor(bool flag) const = 0;
  /// What converts back to true.
  virtual QVariant TrueValue() const { return ValueFor(true); }

  /// A style of the theme.
  QVariant Style(const char* key) const;
};

class BooleanToVisibilityConverter : public Kiravo::BooleanConverter {
  Q_OBJECT
  QML_ELEMENT
  QVariant ValueFor(bool flag) const override { return flag; }
};

class BooleanToMainEditButtonStyleConverter : public Kiravo::BooleanConverter {
  Q_OBJECT
  QML_ELEMENT
  QVariant ValueFor(bool flag) const override {
    return Style(flag ? "glowMainEditButtonStyle" : "dimMainEditButtonStyle");
  }
};

class BooleanToListButtonStyleConverter : public Kiravo::BooleanConverter {
  Q_OBJECT
  QML_ELEMENT
  QVariant ValueFor(bool flag) const override {
    return Style(flag ? "glowMainSubEditTextBlockStyle" : "dimMainSubEditTextBlockStyle");
  }
};

class BooleanToSelectedEditListTextBlockStyleConverter : public Kiravo::BooleanConverter {
  Q_OBJECT
  QML_ELEMENT
  QVariant ValueFor(bool flag) const override { return QString(flag ? "#2A99D0" : "#FFFFFF"); }
  QVariant TrueValue() const override { return Style("selectedEditListTextStyle"); }
};

}  // namespace Kiravo
