#pragma once

#include <QRectF>
#include <QTransform>

#include "edit/picture/fitting.h"

namespace Kiravo {

/// The geometry of the crop tool: an upright box in the holder, over a picture that is mirrored, turned, straightened
/// and scaled beneath it. The box never leaves the picture or the holder, but for the while that it is dragged.
class CropData {
 public:
  /// Kept free on each side of the picture when it is arranged.
  static constexpr double kMargin = 50;
  /// No drag makes a side of the box shorter.
  static constexpr double kMinimumSide = 50;

  /// Arranges the whole picture, of `image` pixels before it is turned, in the middle of the holder.
  CropData(QSizeF holder, QSizeF image, const CropValues& crop, KvoImageOrientation orientation);

  /// The crop as the engine takes it.
  CropValues Values() const;
  KvoImageOrientation Orientation() const { return fOrientation; }

  QRectF CropRect() const { return fBox; }
  /// The pixel of the picture that lies under the middle of the box.
  QPointF CropCenterInImage() const { return fCenterInImage; }
  /// Units of the holder for each pixel. It grows as far as straightening needs to keep the box covered.
  double Scale() const { return fScale * std::max(1.0, ComputeStraightenScale()); }
  /// Of the picture, clockwise in degrees, after any mirroring.
  double Rotation() const { return fTurn.angle - fAngle; }
  QTransform ImageToView() const;

  /// The straightening as the user sees it, anticlockwise in degrees.
  double Angle() const { return fAngle; }
  /// Whole degrees to either side; less for a longer picture.
  int StraightenLimit() const;
  /// Turns the picture about the middle of the box.
  void Straighten(double angle) { fAngle = angle; }

  /// Width over height of the upright picture.
  double PictureRatio() const;
  /// Gives the box this width over height, within the size that the last drag left it.
  void SetAspectRatio(double ratio);

  /// Units of the holder by which a dropped box is walked back along its drag until it overlaps the picture again.
  static constexpr int kPullStep = 30;

  void BeginDrag();
  /// Where the box shows while it is dragged by `shift`, measured from the start of the drag: it follows the pointer
  /// on or off the picture, and nothing else changes until it is dropped.
  QRectF DraggedBox(QPointF shift) const { return fBoxAtDragStart.translated(shift); }
  /// Places the box dropped after a drag by `shift`. One off the picture is walked back towards where it was, in steps
  /// of about `kPullStep`, to the first place where a corner of it lies on the picture; then it is moved, keeping its
  /// size, until all of it does.
  void DropBox(QPointF shift);
  /// Moves one edge or two that meet. To keep the ratio, the left edge takes the top one along and the right edge the
  /// bottom one, and the other way round.
  void MoveEdges(Qt::Edges edges, QPointF shift, bool keepRatio);

 private:
  /// Mirroring and rotation, about the origin.
  QTransform ImageAxes() const;
  /// Half the sides of the smallest rectangle along the picture's axes that holds the box, in units of the holder.
  QSizeF HalfExtent() const;
  double ComputeStraightenScale() const;
  /// Moves the box by `shift` from where the drag began, as far as the picture and the holder let it.
  void MoveBox(QPointF shift);
  /// Whether a corner of `box` lies on the picture.
  bool Overlaps(const QRectF& box) const;
  /// The last box on the straight way from one box to another that is still on the picture and in the holder.
  QRectF ConstrainCropRect(const QRectF& from, const QRectF& to) const;
  /// Changes the box and leaves the picture where it is.
  void PlaceBox(const QRectF& box);

  QSizeF fHolder;
  QSizeF fImage;
  KvoImageOrientation fOrientation;
  ScaleRotation fTurn;
  double fAngle;
  double fScale = 1;
  QRectF fBox;
  QPointF fCenterInImage;
  /// What the aspect ratios are fitted into, so that trying several does not shrink the box.
  QSizeF fChosenSize;
  QRectF fBoxAtDragStart;
};

}  // namespace Kiravo
