#pragma once

#include <QImage>

namespace illustrator {

inline constexpr int kWidth = 1600;
inline constexpr int kHeight = 800;

/// The colours of a time of day.
struct Light {
  QRgb zenith;
  QRgb midSky;
  QRgb horizon;
  QRgb sun;
  QRgb farRidge;
  QRgb nearRidge;
  /// The sun's place and radius, as fractions of the picture's width and height.
  QPointF sunCentre;
  double sunRadius;
  int starCount = 0;
};

inline constexpr Light kDay = {0x1F6FC4, 0x6DB4E8, 0xF6E7CF, 0xFFFBEA, 0x8FB0D4, 0x0F3A3C, {0.74, 0.2}, 0.045};
inline constexpr Light kSunset = {0x2B3A7A, 0xC9688A, 0xFFC478, 0xFFF3D0, 0xC77D92, 0x1B1638, {0.56, 0.35}, 0.07};
inline constexpr Light kNight = {0x060B22, 0x16295A, 0x4B6BA8, 0xF2F5FF, 0x34508A, 0x050A1A, {0.72, 0.2}, 0.04, 420};
inline constexpr Light kDusk = {0x0C101C, 0x16233F, 0x6A4C66, 0xE8A27C, 0x34345A, 0x090B12, {0.5, 0.8}, 0, 260};

/// Wooded mountains behind a lake whose shore lies at `shore`, a fraction of the height.
QImage Landscape(const Light& light, QSize size = {kWidth, kHeight}, double shore = 0.74);

/// A cat's face in a flash photo. Its right eye has been repaired; its left eye glows unless both have been.
enum class CatEyes { kOneGlowing, kBothRepaired };
QImage Cat(CatEyes eyes = CatEyes::kOneGlowing);

}  // namespace illustrator
