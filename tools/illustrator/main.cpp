// Draws the pictures of the onboarding slides and of the main page into the folder given as its argument.

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QVector3D>

#include <cstdlib>
#include <functional>

#include "scenes.h"

namespace illustrator {
namespace {

/// Red, green and blue in 0..1.
using Color = QVector3D;

// The weights add up to 1, so a grey keeps its level: Gray(0.5f) gives 0.5.
float Luminance(Color color) { return Color::dotProduct(color, {0.3f, 0.59f, 0.11f}); }
Color Gray(float level) { return {level, level, level}; }
Color Mix(Color from, Color to, float amount) { return from + (to - from) * amount; }

// Calls `grade` once per pixel, row by row from the top left, so a grade that draws random numbers
// gets them in a fixed order. The rows are read as QRgb, so the picture must have a 32-bit format.
// It comes by value and scanLine detaches it, which leaves the caller's image unchanged.
QImage Graded(QImage picture, const std::function<Color(Color)>& grade) {
  // Grades may leave 0..1 and are cut off here: 1.15 becomes 255 and -0.08 becomes 0.
  const auto byte = [](float value) { return qRound(std::clamp(value, 0.0f, 1.0f) * 255); };
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const Color color = grade(Color(qRed(row[x]), qGreen(row[x]), qBlue(row[x])) / 255);
      row[x] = qRgb(byte(color.x()), byte(color.y()), byte(color.z()));
    }
  }
  return picture;
}

// Luminance picks a point between `shadows` and `highlights`, and `amount` blends it with the
// pixel's own colour. Ends outside 0..1 add contrast: from Gray(-0.08f) to Gray(1.15f), a
// luminance of 0.5 becomes 0.535, while those below about 0.065 clip to black.
QImage Toned(const QImage& picture, Color shadows, Color highlights, float amount) {
  return Graded(picture, [=](Color color) { return Mix(color, Mix(shadows, highlights, Luminance(color)), amount); });
}

// With equal ends the luminance drops out, leaving a blend with one flat colour: a veil of 0.8 at
// 0.66 lifts black to 0.528 and lowers white to 0.868.
QImage Veiled(const QImage& picture, Color veil, float amount) { return Toned(picture, veil, veil, amount); }

QImage Speckled(const QImage& picture, float luminanceNoise, float colorNoise) {
  QRandomGenerator random(3);
  const auto noise = [&random] { return static_cast<float>(random.generateDouble() - 0.5); };
  return Graded(picture, [&](Color color) {
    // The draw shared by the channels changes brightness, the three separate ones change hue. Each
    // spans half its factor either way, so 0.3 gives up to 0.15.
    return color + Gray(noise() * luminanceNoise) + Color{noise(), noise(), noise()} * colorNoise;
  });
}

/// The pictures side by side, each showing its own strip of the scene.
QImage Strips(const QList<QImage>& pictures) {
  // The first picture already serves as strip 0, so the list must not be empty.
  QImage result = pictures.first();
  QPainter painter(&result);
  for (int strip = 1; strip < pictures.size(); ++strip) {
    const int left = static_cast<int>(kWidth * strip / pictures.size());
    // Source and target share the same x, so the scene runs on across the seams. The image reaches
    // the right edge and the next strip covers the excess.
    painter.drawImage(left, 0, pictures[strip], left, 0);
    painter.fillRect(left - 2, 0, 4, kHeight, Qt::white);
  }
  painter.end();
  return result;
}

void DrawRing(QPainter& painter, QPointF centre, double radiusX, double radiusY) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radiusX, radiusY);
}

/// Dust on the left; on the right, rings where it has been healed.
QImage Healed(QImage picture) {
  QPainter painter(&picture);
  for (const QVector3D spot : {QVector3D(170, 120, 26), {540, 235, 18}, {660, 90, 32}}) {
    QRadialGradient dust(spot.toPointF(), spot.z());
    // The dust keeps full strength to 0.45 of its radius and is clear from the radius outwards, so
    // filling the whole picture marks only the spot.
    dust.setStops({{0.45, QColor(40, 34, 30, 190)}, {1, QColor(40, 34, 30, 0)}});
    painter.fillRect(picture.rect(), dust);
    DrawRing(painter, spot.toPointF() + QPointF(kWidth / 2.0, 0), spot.z() + 10, spot.z() + 10);
  }
  painter.end();
  return Strips({picture, picture});
}

QImage Focused(const QImage& picture) {
  const QPointF centre(kWidth * 0.55, kHeight * 0.5);
  constexpr double kRadius = 290;
  QImage result = picture;
  for (const int shrink : {14, 17, 20}) {
    // Shrinking averages the detail away and enlarging smooths what is left; three different
    // factors keep one sampling grid from showing.
    result = result.scaled(picture.size() / shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QPainter painter(&result);
  // A texture brush starts at the painter's origin, not at the ellipse, so the sharp disc lines up
  // with the blurred surroundings. The ring then covers its hard rim.
  painter.setBrush(picture);
  painter.drawEllipse(centre, kRadius, kRadius);
  DrawRing(painter, centre, kRadius, kRadius);
  painter.end();
  return result;
}

QImage InThreeSizes(const QImage& picture) {
  QImage result = picture;
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setPen(QPen(Qt::white, 4));
  for (const double scale : {0.66, 0.36}) {
    const QRectF place(QPointF(0, kHeight * (1 - scale)), QSizeF(picture.size()) * scale);
    // Each pass also dims the larger copies already drawn, so the newest one stands out.
    painter.fillRect(result.rect(), QColor(0, 0, 0, 70));
    painter.drawImage(place, picture);
    // The left and bottom lines fall outside the picture, so only the top and right borders show.
    painter.drawRect(place.adjusted(-2, 0, 0, 2));
  }
  painter.end();
  return result;
}

bool DrawAll(const QDir& folder) {
  const QImage day = Landscape(kDay);
  const QImage sunset = Landscape(kSunset);
  const QImage night = Landscape(kNight);
  const QImage monochrome = Toned(sunset, Gray(-0.08f), Gray(1.15f), 1);
  const QImage tealAndGold = Toned(sunset, {-0.1f, 0.16f, 0.26f}, {1.3f, 1.05f, 0.6f}, 0.85f);
  const QImage sepia = Toned(sunset, {0.12f, 0.05f, 0}, {1.2f, 1.02f, 0.78f}, 1);
  const QImage cold = Toned(sunset, {0, 0.05f, 0.22f}, {0.75f, 1.1f, 1.3f}, 0.8f);

  const std::pair<const char*, QImage> pictures[] = {
      {"Looks", Strips({monochrome, cold, sunset, tealAndGold, sepia})},
      {"Defog", Strips({Veiled(day, {0.8f, 0.83f, 0.86f}, 0.66f), day})},
      {"Noise", Strips({Speckled(night, 0.3f, 0.34f), night})},
      {"PetEye", Cat()},
      {"SpotHeal", Healed(day)},
      {"Blur", Focused(sunset)},
      {"SplitTone", Strips({monochrome, tealAndGold})},
      {"AutoFix", Strips({Toned(day, Gray(0.04f), {0.36f, 0.38f, 0.3f}, 0.72f), day})},
      {"Resize", InThreeSizes(day)},
      {"Grain", Strips({sunset, Speckled(Veiled(sepia, Gray(0.5f), 0.15f), 0.24f, 0)})},
      {"CharmLooks", Strips({Veiled(day, {1, 0.7f, 0.75f}, 0.3f), Veiled(day, {1, 0.8f, 0.45f}, 0.3f),
                             Veiled(day, {0.7f, 0.55f, 1}, 0.3f)})},
      // A trace of grain hides the steps of so dark a gradient. The build waits for this file, so it comes last.
      {"Backdrop", Speckled(Landscape(kDusk, {1920, 1200}, 0.86), 0.008f, 0)},
  };
  constexpr int kJpegQuality = 93;
  // Stops at the first file that fails to save and leaves the earlier ones in place. The format
  // follows from the .jpg suffix.
  return folder.mkpath(".") && std::all_of(std::begin(pictures), std::end(pictures), [&](const auto& picture) {
           return picture.second.save(folder.filePath(picture.first) + ".jpg", nullptr, kJpegQuality);
         });
}

}  // namespace
}  // namespace illustrator

int main(int argc, char** argv) {
  return argc == 2 && illustrator::DrawAll(QDir(argv[1])) ? EXIT_SUCCESS : EXIT_FAILURE;
}
