// Pinching and panning the picture.

#include <QScreen>

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

/// The picture grows to this many times the holder's width or the display's height, whichever is more.
constexpr double kMostScreens = 4;

}  // namespace

void EditPageViewModel::AnchorImageAt(QPointF position) {
  const QRectF& rect = fView.ImageRectCoords;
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
  fView.ScaledImageRectCenter = {(position.x() - rect.x()) / rect.width(), (position.y() - rect.y()) / rect.height()};
}

void EditPageViewModel::PinchImage(double factor, QPointF position) {
  if (fView.ImageRectCoords.isEmpty()) return;
  const double displayHeight = AppWindow::Current().screen()->size().height() * fView.devicePixelRatio;
  const double most = kMostScreens * std::max(GetScreenWidth(), displayHeight) / EditImageWidth();
  const double scale = std::min(ScaleY() * factor, most);
  if (scale <= 1) return RescaleImage();
  AnchorImageAt(position);
  SetScaleX(std::copysign(scale, ScaleX()));
  SetScaleY(scale);
  UpdateImageRectOnNewScale();
}

ConnectionTable EditPage::GestureConnections() {
  return {Wire<Panel>(EditConnection::PictureGestures)
              .On("panned", &EditPage::editImage_Panned)
              .On("pinched", &EditPage::editImage_Pinched)
              .On("pinchCompleted", &EditPage::editImage_ManipulationCompleted)};
}

void EditPage::editImage_Panned(QPointF shift) {
  fViewModel.UpdateTranslateOnNewScale(shift / fZoom.viewer.ZoomFactor());
}

void EditPage::editImage_Pinched(double factor, QPointF position) { fViewModel.PinchImage(factor, position); }

void EditPage::editImage_ManipulationCompleted() {
  fViewModel.RePositionImage();
  fZoom.sharpenTimer.start();
}

}  // namespace Kiravo
