/*
 * Paints the landscapes and the cat's face with QPainter from plain numbers, without source
 * images. A landscape is built from back to front: sky, ridges from far to near, and then a lake
 * made out of the finished land above the shore. Fixed seeds and an integer hash place the stars,
 * clouds, crests and trees, so equal arguments give equal pictures. The helpers share one painter
 * and rely on the caller having switched the pen off; several leave their brush set, and the pines
 * are filled with the one their ridge has left.
 */
#include "scenes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

namespace illustrator {
namespace {

// Nearness is the index divided by the count less one, so at least two are needed. Six give 0,
// 0.2, 0.4, 0.6, 0.8 and 1, of which the last three carry trees.
constexpr int kRidgeCount = 6;

// Drops the alpha of both colours and returns an opaque one, so Faded has to be applied to the
// result, not to the inputs.
QColor Mix(QColor from, QColor to, double amount) {
  const auto mix = [amount](float a, float b) { return static_cast<float>(std::lerp(a, b, amount)); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

QColor Faded(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

/// A repeatable value in 0..1 for every integer.
double Lattice(int index, uint32_t seed) {
  // Unsigned arithmetic wraps, so negative indices and overflowing products are well defined.
  uint32_t bits = static_cast<uint32_t>(index) * 0x9E3779B1u + seed * 0x85EBCA6Bu;
  bits = (bits ^ (bits >> 15)) * 0x2C1B3C6Du;
  bits = (bits ^ (bits >> 12)) * 0x297A2D39u;
  return (bits ^ (bits >> 15)) / 4294967296.0;
}

/// A jagged line in about 0..1: straight-edged noise at ever finer scales.
double Skyline(double x, uint32_t seed) {
  double sum = 0;
  // Seven scales pass the limit, with weights that add up to about 0.996. Each takes its own seed,
  // so a call uses `seed` to `seed` + 6, and callers keep their seeds at least 7 apart to get
  // unrelated lines.
  for (double weight = 0.54; weight > 0.004; weight *= 0.46, x *= 2.13, ++seed) {
    const double cell = std::floor(x);
    sum +=
        weight * std::lerp(Lattice(static_cast<int>(cell), seed), Lattice(static_cast<int>(cell) + 1, seed), x - cell);
  }
  return sum;
}

// Draws a unit circle under a scaled painter, which stretches the round gradient into an ellipse.
// The centre gets 1.025 times `opacity`, so that should stay below about 0.97.
void DrawGlow(QPainter& painter, QPointF centre, QSizeF radii, QColor color, double opacity) {
  QRadialGradient glow({0, 0}, 1);
  // The limit of 1.01 lets the stop at 1 through despite rounding in the repeated sum; min keeps
  // it in the gradient's range.
  for (double at = 0; at < 1.01; at += 0.1)
    glow.setColorAt(std::min(at, 1.0), Faded(color, opacity * std::pow(1.01 - at, 2.5)));
  painter.save();
  painter.translate(centre);
  painter.scale(radii.width(), radii.height());
  painter.setBrush(glow);
  painter.drawEllipse(QPointF(), 1.0, 1.0);
  painter.restore();
}

void DrawSky(QPainter& painter, const Light& light, QSizeF size, double shoreY) {
  QLinearGradient sky(0, 0, 0, shoreY * 0.86);
  sky.setStops({{0, light.zenith}, {0.55, light.midSky}, {1, light.horizon}});
  // Covers the whole picture, also below the shore, because a new QImage starts with undefined
  // pixels.
  painter.fillRect(QRectF({}, size), sky);

  QRandomGenerator random(7);
  for (int star = 0; star < light.starCount; ++star) {
    const double x = random.bounded(size.width());
    const double depth = random.generateDouble();
    const double radius = 0.6 + std::pow(random.generateDouble(), 4);
    // Lower stars are fainter, as if seen through haze: at depth 0 the opacity reaches up to 0.7,
    // at depth 0.9 only 0.07.
    painter.setBrush(Faded(Qt::white, (1 - depth) * random.bounded(0.7)));
    painter.drawEllipse(QPointF(x, depth * shoreY * 0.7), radius, radius);
  }
  for (int cloud = 0; cloud < 26 && light.starCount == 0; ++cloud) {
    // Braces fix the order of the random draws from left to right, which parentheses would not.
    const QPointF centre{random.bounded(size.width()), (0.1 + random.bounded(0.45)) * shoreY};
    DrawGlow(painter, centre, QSizeF{160 + random.bounded(300.0), 10 + random.bounded(22.0)}, light.sun, 0.3);
  }

  const QPointF sun(light.sunCentre.x() * size.width(), light.sunCentre.y() * size.height());
  DrawGlow(painter, sun, size * 0.55, light.sun, light.starCount ? 0.28 : 0.6);
  painter.setBrush(QColor(light.sun));
  painter.drawEllipse(sun, light.sunRadius * size.height(), light.sunRadius * size.height());
}

void DrawPine(QPainter& painter, QPointF foot, double height) {
  constexpr int kTiers = 6;
  for (int tier = 0; tier < kTiers; ++tier) {
    const double top = foot.y() - height * (1 - tier * 0.13);
    const double halfWidth = height * (0.06 + tier * 0.028);
    // Each tier starts above the bottom of the one before, so no gaps show. The last starts 0.35
    // of the height above the foot and is 0.35 tall, so it ends exactly there.
    const double bottom = top + height * (0.2 + tier * 0.03);
    painter.drawPolygon(QPolygonF({{foot.x(), top}, {foot.x() + halfWidth, bottom}, {foot.x() - halfWidth, bottom}}));
  }
}

/// `nearness` runs from 0 for the farthest ridge to 1 for the wooded shore.
void DrawRidge(QPainter& painter, const Light& light, double width, double shoreY, double nearness, uint32_t seed) {
  const double relief = shoreY * std::lerp(0.62, 0.13, std::pow(nearness, 0.8));
  const auto crest = [&](double x) {
    // The nearer ridges fall away to the middle, which opens a valley.
    const double valley = std::lerp(1.0, 0.1 + 3.4 * std::pow(x / width - 0.54, 2), 0.3 + 0.7 * nearness);
    // Dividing x by the width keeps the shape the same at every size. The farthest ridge spans 6
    // cells of the coarsest noise, the nearest 4.
    return shoreY - relief * valley * (0.45 + 0.8 * Skyline(x / width * (6 - 2 * nearness), seed));
  };
  QPolygonF outline{QPointF(width, shoreY + 1), QPointF(0, shoreY + 1)};
  for (double x = 0; x <= width; x += 2) outline << QPointF(x, crest(x));

  const QColor color = Mix(light.farRidge, light.nearRidge, nearness);
  QLinearGradient mist(0, shoreY - relief * 0.8, 0, shoreY);
  // The farthest ridge fades halfway into the horizon colour at its base, the nearest not at all.
  mist.setStops({{0, color}, {1, Mix(color, light.horizon, 0.5 * (1 - nearness))}});
  painter.setBrush(mist);
  painter.drawPolygon(outline);

  // Also protects the loop below: its step is a share of the tree height, which is 0 at nearness
  // 0, so x would never advance.
  if (nearness < 0.5) return;
  QRandomGenerator random(seed);
  const double treeHeight = shoreY * 0.15 * std::pow(nearness, 4);
  for (double x = 0; x < width; x += treeHeight * (0.06 + random.bounded(0.22))) {
    const double towardsEdge = std::abs(x / width - 0.54) * 2;
    // Trees shrink towards the valley: the last factor is 0.12 at its middle and 1.2 at the left
    // edge. The 3 pixels sink the foot into the ridge.
    DrawPine(painter, {x, crest(x) + 3}, treeHeight * (0.45 + random.bounded(0.55)) * (0.12 + towardsEdge));
  }
}

/// Mirrors what is above the shore, in ripples that widen towards the viewer.
void DrawLake(QImage& picture, const Light& light, int shoreY) {
  const QImage land = picture.copy();
  QPainter painter(&picture);
  for (int y = shoreY; y < picture.height(); ++y) {
    const int depth = y - shoreY;
    const int ripple = static_cast<int>((Skyline(y * 0.3, 90) - 0.5) * (4 + depth * 0.3));
    // Climbs three rows for every two down, which squashes the reflection to two thirds: depth 100
    // shows the row 151 above the shore. Past the top, row 0 repeats.
    const int mirroredY = std::max(0, shoreY - 1 - depth * 3 / 2);
    // The unshifted row goes first, so that the gap the ripple leaves at one side is already
    // filled.
    painter.drawImage(0, y, land, 0, mirroredY, -1, 1);
    painter.drawImage(ripple, y, land, 0, mirroredY, -1, 1);
  }
  QLinearGradient water(0, shoreY, 0, picture.height());
  water.setStops({{0, Faded(light.midSky, 0.2)}, {1, Faded(Mix(light.zenith, light.nearRidge, 0.6), 0.62)}});
  painter.fillRect(0, shoreY, picture.width(), picture.height(), water);
}

/// Draws the half of the face to the right of the origin; the caller mirrors it for the other.
void DrawHalfFace(QPainter& painter) {
  // Starting at -1 makes the mirrored halves overlap at the middle, where two antialiased edges
  // would otherwise leave a seam.
  QPainterPath head({-1, -215});
  head.quadTo(80, -215, 130, -190);
  head.quadTo(215, -300, 305, -335);
  head.quadTo(345, -215, 305, -75);
  head.cubicTo(385, 90, 335, 215, 235, 280);
  head.quadTo(300, 340, 320, 420);
  head.lineTo(-1, 420);
  QRadialGradient fur(0, 60, 440);
  fur.setStops({{0, QColor(0x4A4F63)}, {1, QColor(0x1E2030)}});
  painter.fillPath(head, fur);

  QPainterPath ear({178, -172});
  ear.quadTo(230, -250, 283, -282);
  ear.quadTo(303, -200, 276, -108);
  painter.fillPath(ear, QColor(0xB9788A));

  QPainterPath nose({-1, 108});
  nose.quadTo(50, 104, 34, 128);
  nose.lineTo(-1, 160);
  painter.fillPath(nose, QColor(0xE39AA8));

  QPainterPath mouth({0, 158});
  mouth.cubicTo(0, 205, 50, 215, 78, 190);
  painter.strokePath(mouth, QPen(QColor(0x15161F), 6, Qt::SolidLine, Qt::RoundCap));
  // The offset grows along the whisker, which fans them out: -40 runs from y 150 to 104, and 70
  // from 177.5 to 258.
  for (const double drop : {-40.0, 15.0, 70.0}) {
    QPainterPath whisker({105, 160 + drop * 0.25});
    whisker.quadTo(270, 120 + drop * 0.6, 450, 160 + drop * 1.4);
    painter.strokePath(whisker, QPen(Faded(Qt::white, 0.7), 3, Qt::SolidLine, Qt::RoundCap));
  }
}

void DrawEye(QPainter& painter, bool glowing) {
  const QPointF centre(138, 2);
  QPainterPath eye({62, 42});
  eye.cubicTo(66, -70, 170, -74, 222, -28);
  eye.cubicTo(215, 62, 130, 84, 62, 42);
  QRadialGradient iris(centre, 85);
  iris.setStops({{0.4, QColor(0xF7D154)}, {1, QColor(0xC47F1B)}});
  painter.fillPath(eye, iris);
  painter.strokePath(eye, QPen(QColor(0x101118), 7));

  const QColor glare(0xB6FFD2);
  painter.setBrush(glowing ? glare : QColor(0x0B0B10));
  painter.drawEllipse(centre, 38.0, 48.0);
  if (glowing) DrawGlow(painter, centre, {190, 190}, glare, 0.95);
  // Drawn after the glow, which would otherwise tint it.
  painter.setBrush(Qt::white);
  painter.drawEllipse(centre + QPointF(16, -20), 10.0, 10.0);
}

}  // namespace

QImage Landscape(const Light& light, QSize size, double shore) {
  const int shoreY = static_cast<int>(size.height() * shore);
  QImage picture(size, QImage::Format_RGB32);
  {
    // The block ends this painter before DrawLake opens its own, since an image can have only one
    // active painter.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    DrawSky(painter, light, size, shoreY);
    for (int ridge = 0; ridge < kRidgeCount; ++ridge) {
      DrawRidge(painter, light, size.width(), shoreY, ridge / (kRidgeCount - 1.0), 20 + 10 * ridge);
    }
  }
  DrawLake(picture, light, shoreY);
  return picture;
}

QImage Cat(CatEyes eyes) {
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QRadialGradient wall(kWidth / 2.0, kHeight / 2.0, kWidth * 0.6);
  wall.setStops({{0, QColor(0xF3B27A)}, {1, QColor(0x9C4A5E)}});
  painter.fillRect(picture.rect(), wall);
  for (const double side : {-1.0, 1.0}) {
    // Replaces the previous transform and puts the origin in the middle of the picture. A side of
    // -1 flips x, so the glowing eye is the one on the picture's left.
    painter.setTransform(QTransform(side, 0, 0, 1, kWidth / 2.0, kHeight / 2.0));
    DrawHalfFace(painter);
    DrawEye(painter, side < 0 && eyes == CatEyes::kOneGlowing);
  }
  painter.end();
  return picture;
}

}  // namespace illustrator
