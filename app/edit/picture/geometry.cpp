#include <QTransform>

#include "edit/edit_page_view_model.h"
#include "edit/picture/fitting.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

constexpr QPointF kMiddle(0.5, 0.5);

/// Where a picture of `length` starts once it is centred in `space` or, if it is longer, leaves no gap at either end.
double HoldWithin(double start, double length, double space) {
  return length <= space ? (space - length) / 2 : std::clamp(start, space - length, 0.0);
}

QPointF HoldWithin(const QRectF& picture, QSizeF holder) {
  return {HoldWithin(picture.x(), picture.width(), holder.width()),
          HoldWithin(picture.y(), picture.height(), holder.height())};
}

/// Maps fractions of the crop, in its own straightened frame, to fractions of the whole picture.
QTransform CropToPicture(const CropValues& crop, QSizeF picture) {
  const QPointF first(crop.left * picture.width(), crop.top * picture.height());
  const QPointF second(crop.right * picture.width(), crop.bottom * picture.height());
  const QPointF sides = QTransform().rotate(-crop.angle).map(second - first);
  return QTransform()
      .scale(1 / picture.width(), 1 / picture.height())
      .translate(first.x(), first.y())
      .rotate(crop.angle)
      .scale(sides.x(), sides.y());
}

}  // namespace

void EditPageViewModel::SetCurrentHeightWidth() {
  const AppWindow& window = AppWindow::Current();
  fView.holder = window.size() - QSize(kImageHolderHorizontalReserve, kImageHolderVerticalReserve);
  fView.devicePixelRatio = window.effectiveDevicePixelRatio();
}

double EditPageViewModel::GetImageScale() const {
  const QSizeF upright = Turned(fView.renderedArea, GetScaleRotationFrom(fView.orientation).angle);
  return FitScale(upright, RoomForPicture(fView.holder));
}

double EditPageViewModel::GetOriginalImageScale() const {
  return std::min(GetScreenWidth() / OriginalImageSize().width(), GetScreenHeight() / OriginalImageSize().height());
}

QSizeF EditPageViewModel::GetDisplayedImageSize() const {
  return Turned({std::abs(ScaleX()) * EditImageWidth(), std::abs(ScaleY()) * EditImageHeight()}, Rotation());
}

void EditPageViewModel::RescaleImage() {
  if (OpenTool() == EditTool::Crop || fView.renderedArea.isEmpty()) return;
  const QSizeF fitted = fView.renderedArea * GetImageScale();
  const ScaleRotation turn = GetScaleRotationFrom(fView.orientation);
  SetEditImageWidth(fitted.width());
  SetEditImageHeight(fitted.height());
  SetScaleX(turn.scaleX);
  SetScaleY(1);
  SetRotation(turn.angle);
  ResetZoomedOutImageToCenter();
  emit PictureLaidOut();
}

void EditPageViewModel::ResetZoomedOutImageToCenter() {
  fView.ScaledImageRectCenter = kMiddle;
  SetCenterX(kMiddle.x() * EditImageWidth());
  SetCenterY(kMiddle.y() * EditImageHeight());
  SetTranslateX(0);
  SetTranslateY(0);
  fView.ImageRectCoords = QRectF({}, GetDisplayedImageSize());
  fView.ImageRectCoords.moveCenter(QRectF({}, fView.holder).center());
}

void EditPageViewModel::UpdateImageRectOnNewScale() {
  QRectF& rect = fView.ImageRectCoords;
  if (rect.isEmpty()) return ResetZoomedOutImageToCenter();
  const QSizeF size = GetDisplayedImageSize();
  const QSizeF growth = size - rect.size();
  const QPointF anchor = fView.ScaledImageRectCenter;
  rect = QRectF(rect.topLeft() - QPointF(anchor.x() * growth.width(), anchor.y() * growth.height()), size);
}

void EditPageViewModel::RePositionImage() { UpdateTranslateOnNewScale({}); }

void EditPageViewModel::UpdateTranslateOnNewScale(QPointF shift) {
  QRectF& rect = fView.ImageRectCoords;
  const QPointF allowed = HoldWithin(rect.translated(shift), fView.holder) - rect.topLeft();
  rect.translate(allowed);
  SetTranslateX(TranslateX() + allowed.x());
  SetTranslateY(TranslateY() + allowed.y());
}

QPointF EditPageViewModel::TransformToOriginalImageCoordinates(QPointF position) {
  return CropToPicture(fView.crop, OriginalImageSize()).map(position);
}

QPointF EditPageViewModel::TransformToViewCoordinates(QPointF position) {
  return CropToPicture(fView.crop, OriginalImageSize()).inverted().map(position);
}

}  // namespace Kiravo
