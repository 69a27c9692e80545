#pragma once

#include <QRgb>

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

}  // namespace Kiravo
