// Pinching and panning the picture.

#include <QScreen>

#include "edit/picture/picture_view.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

/// The picture grows to this many times the holder's width or the display's height, whichever is more.
constexpr double kMostScreens = 4;

}  // namespace

// Outside the picture the former anchor is kept. Inside, the position is taken back through the
// present scale and rotation to a point of the picture, and the translation is chosen so that this
// point is still drawn at `position`.
void PictureView::AnchorImageAt(QPointF position) {
  const QRectF& rect = ImageRectCoords;
  if (!rect.contains(position)) return;
  const QPointF origin((GetScreenWidth() - EditImageWidth()) / 2, (GetScreenHeight() - EditImageHeight()) / 2);
  const QPointF centre(CenterX(), CenterY());
  const QPointF centreInHolder = origin + centre + QPointF(TranslateX(), TranslateY());
  const QPointF anchor =
      centre + QTransform().rotate(Rotation()).scale(ScaleX(), ScaleY()).inverted().map(position - centreInHolder);
  SetCenterX(anchor.x());
  SetCenterY(anchor.y());
  SetTranslateX(position.x() - origin.x() - anchor.x());
  SetTranslateY(position.y() - origin.y() - anchor.y());
  ScaledImageRectCenter = {(position.x() - rect.x()) / rect.width(), (position.y() - rect.y()) / rect.height()};
}

void PictureView::PinchImage(double factor, QPointF position) {
  if (ImageRectCoords.isEmpty()) return;
  const double displayHeight = AppWindow::Current().screen()->size().height() * devicePixelRatio;
  const double most = kMostScreens * std::max(GetScreenWidth(), displayHeight) / EditImageWidth();
  // ScaleY carries the zoom, as FitPicture leaves it at 1 and puts any mirroring into ScaleX.
  const double scale = std::min(ScaleY() * factor, most);
  if (scale <= 1) return FitPicture();
  // Must come before the new scale is set, because it reads the old one; the rectangle is updated
  // after it.
  AnchorImageAt(position);
  // Keeps the sign, and with it the mirroring.
  SetScaleX(std::copysign(scale, ScaleX()));
  SetScaleY(scale);
  UpdateImageRectOnNewScale();
}

}  // namespace Kiravo
