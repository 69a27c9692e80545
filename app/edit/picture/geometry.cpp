/*
 * Keeps the picture's place in the holder in two forms: the size, scale, rotation and translation
 * that are drawn, and ImageRectCoords, the rectangle they yield. FitPicture sets both from the
 * last rendered area; zooming and panning then move the rectangle along with the drawn values.
 * Layout sizes are unturned, so the sides are swapped for a quarter turn wherever the visible
 * extent matters. Separate methods map points between the crop and the whole picture.
 */
#include <QTransform>

#include "edit/edit_types.h"
#include "edit/picture/fitting.h"
#include "edit/picture/picture_view.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

constexpr QPointF kMiddle(0.5, 0.5);

/// Where a picture of `length` starts once it is centred in `space` or, if it is longer, leaves no gap at either end.
double HoldWithin(double start, double length, double space) {
  // A length of 500 in a space of 400 may start anywhere from -100 to 0; a length of 300 is
  // centred at 50, whatever `start` is.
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
  // Turning the diagonal back by the crop's angle gives the sides along the crop's own axes.
  const QPointF sides = QTransform().rotate(-crop.angle).map(second - first);
  // Qt applies the last call first: scale to the sides, rotate, move to the first corner, divide
  // by the picture's size. Without an angle, a crop from 0.25 to 0.75 of 400 pixels takes 0.5 to
  // 100, then 200, then 0.5.
  return QTransform()
      .scale(1 / picture.width(), 1 / picture.height())
      .translate(first.x(), first.y())
      .rotate(crop.angle)
      .scale(sides.x(), sides.y());
}

}  // namespace

void PictureView::SetCurrentHeightWidth() {
  const AppWindow& window = AppWindow::Current();
  holder = window.size() - QSize(kImageHolderHorizontalReserve, kImageHolderVerticalReserve);
  devicePixelRatio = window.effectiveDevicePixelRatio();
}

double PictureView::GetImageScale() const {
  const QSizeF upright = Turned(renderedArea, GetScaleRotationFrom(orientation).angle);
  return FitScale(upright, RoomForPicture(holder));
}

double PictureView::GetOriginalImageScale() const {
  return std::min(GetScreenWidth() / originalSize.width(), GetScreenHeight() / originalSize.height());
}

QSizeF PictureView::GetDisplayedImageSize() const {
  return Turned({std::abs(ScaleX()) * EditImageWidth(), std::abs(ScaleY()) * EditImageHeight()}, Rotation());
}

void PictureView::FitPicture() {
  if (renderedArea.isEmpty()) return;
  const QSizeF fitted = renderedArea * GetImageScale();
  const ScaleRotation turn = GetScaleRotationFrom(orientation);
  SetEditImageWidth(fitted.width());
  SetEditImageHeight(fitted.height());
  SetScaleX(turn.scaleX);
  SetScaleY(1);
  SetRotation(turn.angle);
  // Reads the size, scale and rotation set above, so it has to follow them.
  ResetZoomedOutImageToCenter();
  emit PictureLaidOut();
}

void PictureView::ShowTransform(const PictureTransform& transform) {
  SetEditImageWidth(transform.size.width());
  SetEditImageHeight(transform.size.height());
  SetCenterX(transform.centre.x());
  SetCenterY(transform.centre.y());
  SetRotation(transform.rotation);
  SetScaleX(transform.scaleX);
  SetScaleY(transform.scaleY);
  SetTranslateX(transform.translation.x());
  SetTranslateY(transform.translation.y());
}

void PictureView::ResetZoomedOutImageToCenter() {
  ScaledImageRectCenter = kMiddle;
  SetCenterX(kMiddle.x() * EditImageWidth());
  SetCenterY(kMiddle.y() * EditImageHeight());
  SetTranslateX(0);
  SetTranslateY(0);
  ImageRectCoords = QRectF({}, GetDisplayedImageSize());
  ImageRectCoords.moveCenter(QRectF({}, holder).center());
}

void PictureView::UpdateImageRectOnNewScale() {
  QRectF& rect = ImageRectCoords;
  if (rect.isEmpty()) return ResetZoomedOutImageToCenter();
  const QSizeF size = GetDisplayedImageSize();
  const QSizeF growth = size - rect.size();
  const QPointF anchor = ScaledImageRectCenter;
  // Growth is shared out around the anchor. With the left edge at 100, a width going from 200 to
  // 400 and an anchor of 0.25, the edge moves to 50 and the anchored point stays at 150.
  rect = QRectF(rect.topLeft() - QPointF(anchor.x() * growth.width(), anchor.y() * growth.height()), size);
}

void PictureView::UpdateTranslateOnNewScale(QPointF shift) {
  QRectF& rect = ImageRectCoords;
  // Only the part of the shift that the edges permit is applied, and equally to rectangle and
  // translation, so that they stay in step.
  const QPointF allowed = HoldWithin(rect.translated(shift), holder) - rect.topLeft();
  rect.translate(allowed);
  SetTranslateX(TranslateX() + allowed.x());
  SetTranslateY(TranslateY() + allowed.y());
}

QPointF PictureView::TransformToOriginalImageCoordinates(QPointF position) const {
  return CropToPicture(crop, originalSize).map(position);
}

QPointF PictureView::TransformToViewCoordinates(QPointF position) const {
  return CropToPicture(crop, originalSize).inverted().map(position);
}

}  // namespace Kiravo
