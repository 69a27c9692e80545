/*
 * Gives markup one object from which to read the theme's colours and text styles. The values are
 * taken from ThemeColour when the singleton is built. Its properties are constant, with no change
 * signal, so a binding would not notice a colour that was altered later.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include "xaml/theme_colours.h"

namespace Kiravo {

/// How a tool's button or an entry of a list draws its icon and caption.
class TextStyle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The styles are the theme's")
  Q_PROPERTY(QColor ink READ Ink CONSTANT)

 public:
  // QColor ignores the alpha of a QRgb and makes the colour opaque: 0x80FF0000 would give solid
  // red.
  TextStyle(QRgb ink, QObject* parent) : QObject(parent), fInk(ink) {}

  QColor Ink() const { return fInk; }

 private:
  QColor fInk;
};

/// The theme's colours that the code shares, and the styles that the converters choose between; markup reaches them
/// through the theme.
class ThemeStyles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor canvas MEMBER fCanvas CONSTANT)
  Q_PROPERTY(QColor panel MEMBER fPanel CONSTANT)
  Q_PROPERTY(QColor raised MEMBER fRaised CONSTANT)
  Q_PROPERTY(QColor text MEMBER fText CONSTANT)
  Q_PROPERTY(QColor textDisabled MEMBER fTextDisabled CONSTANT)
  Q_PROPERTY(QColor textOnAccent MEMBER fTextOnAccent CONSTANT)
  Q_PROPERTY(QColor accent MEMBER fAccent CONSTANT)
  Q_PROPERTY(Kiravo::TextStyle* glowMainEditButtonStyle MEMBER fGlowTool CONSTANT)
  Q_PROPERTY(Kiravo::TextStyle* dimMainEditButtonStyle MEMBER fDimTool CONSTANT)
  Q_PROPERTY(Kiravo::TextStyle* glowMainSubEditTextBlockStyle MEMBER fGlowListEntry CONSTANT)
  Q_PROPERTY(Kiravo::TextStyle* dimMainSubEditTextBlockStyle MEMBER fDimListEntry CONSTANT)
  Q_PROPERTY(Kiravo::TextStyle* selectedEditListTextStyle MEMBER fGlowListEntry CONSTANT)

 public:
  using QObject::QObject;

 private:
  QColor fCanvas{ThemeColour::kCanvas};
  QColor fPanel{ThemeColour::kPanel};
  QColor fRaised{ThemeColour::kRaised};
  QColor fText{ThemeColour::kText};
  QColor fTextDisabled{ThemeColour::kTextDisabled};
  QColor fTextOnAccent{ThemeColour::kTextOnAccent};
  QColor fAccent{ThemeColour::kAccent};
  // Passing `this` as the parent makes the singleton own its styles: QObject deletes its children,
  // so no destructor is needed here.
  TextStyle* fGlowTool = new TextStyle(ThemeColour::kAccent, this);
  TextStyle* fDimTool = new TextStyle(ThemeColour::kDimTool, this);
  // Two properties hand out this one object, glowMainSubEditTextBlockStyle and
  // selectedEditListTextStyle, so a change here shows in both. It is separate from fGlowTool,
  // though both use the accent colour.
  TextStyle* fGlowListEntry = new TextStyle(ThemeColour::kAccent, this);
  TextStyle* fDimListEntry = new TextStyle(ThemeColour::kDimListEntry, this);
};

}  // namespace Kiravo
