#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

namespace Kiravo {

/// The colours of the theme that the code needs as well. The theme takes them from `ThemeStyles`, so that each is
/// written once.
namespace ThemeColour {
inline constexpr QRgb kCanvas = 0xFF1A1A1A;
inline constexpr QRgb kPanel = 0xFF272727;
inline constexpr QRgb kRaised = 0xFF313131;
inline constexpr QRgb kText = 0xFFE6E6E6;
inline constexpr QRgb kTextDisabled = 0xFF6B6B6B;
inline constexpr QRgb kTextOnAccent = 0xFFFFFFFF;
inline constexpr QRgb kAccent = 0xFF2A99D0;
/// The inks of a tool and of an entry of a list that are not chosen.
inline constexpr QRgb kDimTool = 0xFFCFCFCF;
inline constexpr QRgb kDimListEntry = 0xFFBDBDBD;
}  // namespace ThemeColour

/// How a tool's button or an entry of a list draws its icon and caption.
class TextStyle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The styles are the theme's")
  Q_PROPERTY(QColor ink READ Ink CONSTANT)

 public:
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
  TextStyle* fGlowTool = new TextStyle(ThemeColour::kAccent, this);
  TextStyle* fDimTool = new TextStyle(ThemeColour::kDimTool, this);
  TextStyle* fGlowListEntry = new TextStyle(ThemeColour::kAccent, this);
  TextStyle* fDimListEntry = new TextStyle(ThemeColour::kDimListEntry, this);
};

}  // namespace Kiravo
