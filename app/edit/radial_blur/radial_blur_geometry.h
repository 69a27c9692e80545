#pragma once

#include <QObject>
#include <QRectF>

#include <optional>

#include "edit/bridge/image_edit_service.h"
#include "xaml/user_control.h"

namespace Kiravo::BlurHandle {
Q_NAMESPACE
QML_ELEMENT

/// The parts of the radial blur's control that can be dragged; markup writes `BlurHandle.Left`.
enum Id { Body, Left, Right, Up, Down };
Q_ENUM_NS(Id)

}  // namespace Kiravo::BlurHandle

namespace Kiravo {

/// The two circles of the radial blur's control, in the holder. The blur fades in across the ring between them.
struct RadialBlurHandleState {
  QPointF centre;
  double outerRadius = 0;
  double innerRadius = 0;

  /// `imageScale` is in units of the holder for each pixel, here and below.
  static RadialBlurHandleState WithFeather(QPointF centre, double radius, int feather, double imageScale);
  int ComputeRadialBlurFeather(double imageScale) const;

  /// The left and right handles size the outer circle, the others the inner one. Nothing where the drag would take
  /// the centre off the picture, the outer circle to the picture's width, the ring between the circles to 20 units or
  /// less, or the inner circle under 5.
  std::optional<RadialBlurHandleState> Dragged(BlurHandle::Id handle, QPointF shift, const QRectF& picture) const;
};

/// Takes a point, in fractions of the unturned picture, to where an orientation shows it.
QPointF GetTransformedCoordinates(KvoImageOrientation orientation, QPointF point);
/// The orientation that takes it back.
KvoImageOrientation Inverse(KvoImageOrientation orientation);

/// The size of the ellipse that stands for a vignette's midpoint, 0 to 100, as a share of the picture's size.
double VignetteEllipseShare(double midPoint);

}  // namespace Kiravo
