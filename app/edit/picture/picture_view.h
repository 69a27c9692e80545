#pragma once

#include <QImage>
#include <QRectF>

#include "edit/bridge/edit_snapshot.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// How the picture is drawn in the holder: laid out in its middle at `size`, then scaled and rotated about `centre`, a
/// point of its own, and translated.
struct PictureTransform {
  QSizeF size;
  QPointF centre;
  double rotation = 0;
  double scaleX = 1;
  double scaleY = 1;
  QPointF translation;
};

/// Where the picture is on the screen, and how far it is zoomed: its geometry in the holder's coordinates, which
/// markup reads as `viewModel.Picture`.
class PictureView : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("PictureView is made by the edit page's view model")

 public:
  /// The picture, not yet turned. It is laid out in the middle of the holder; then it is scaled and rotated about the
  /// centre, a point of its own, and translated.
  KIRAVO_PROPERTY(QImage, EditImageBitmap);
  KIRAVO_PROPERTY(double, EditImageWidth);
  KIRAVO_PROPERTY(double, EditImageHeight);
  KIRAVO_PROPERTY(double, ScaleX, 1);
  KIRAVO_PROPERTY(double, ScaleY, 1);
  KIRAVO_PROPERTY(double, CenterX);
  KIRAVO_PROPERTY(double, CenterY);
  KIRAVO_PROPERTY(double, Rotation);
  KIRAVO_PROPERTY(double, TranslateX);
  KIRAVO_PROPERTY(double, TranslateY);

  /// In ten-thousandths above a factor of 1.
  KIRAVO_PROPERTY(double, CurrentZoomValue);
  KIRAVO_PROPERTY(bool, ZoomSliderPanelVisible);
  /// False under the crop box and the radial blur's control, which need the whole picture in view.
  KIRAVO_PROPERTY(bool, IsImageZoomEnabled, true);

  QSizeF holder;
  double devicePixelRatio = 1;
  /// That of the viewer around the holder, which magnifies the overlays too.
  double zoomFactor = 1;

  /// Neither cropped nor turned.
  QSizeF originalSize;
  /// What the picture is laid out for: its unturned size in full-size pixels, and its orientation.
  QSizeF renderedArea;
  KvoImageOrientation orientation = KvoImageOrientation::FQImageOrientationNormal;
  /// The part of the picture that the screen shows.
  CropValues crop;

  /// The picture's rectangle in the holder, after pinching and panning. Emptying it has the next render laid out anew.
  QRectF ImageRectCoords;
  /// The point that stays put when the scale changes, in fractions of that rectangle.
  QPointF ScaledImageRectCenter{0.5, 0.5};

  /// The holder is the window less the rail, the panel and the top bar.
  void SetCurrentHeightWidth();
  double GetScreenWidth() const { return holder.width(); }
  double GetScreenHeight() const { return holder.height(); }
  /// Units of the holder for each pixel of the fitted picture; at most 1.
  double GetImageScale() const;
  /// The scale at which the whole, unturned picture would fill the holder.
  double GetOriginalImageScale() const;
  /// After scaling and rotation.
  QSizeF GetDisplayedImageSize() const;

  /// Fits and centres the picture, as it was last rendered, unless nothing has been.
  void FitPicture();
  void ShowTransform(const PictureTransform& transform);
  void UpdateImageRectOnNewScale();
  void RePositionImage() { UpdateTranslateOnNewScale({}); }
  void ResetZoomedOutImageToCenter();
  /// Pans as far as the picture's edges allow.
  void UpdateTranslateOnNewScale(QPointF shift);
  /// Scales the picture about a point, to no less than its fitted size.
  void PinchImage(double factor, QPointF position);

  /// Between fractions of the crop, straightened but not turned, and fractions of the whole picture.
  QPointF TransformToOriginalImageCoordinates(QPointF position) const;
  QPointF TransformToViewCoordinates(QPointF position) const;

 signals:
  /// The picture has been fitted into the holder anew.
  void PictureLaidOut();

 private:
  /// Makes the point under `position` the centre of scaling, without moving the picture.
  void AnchorImageAt(QPointF position);
};

}  // namespace Kiravo
