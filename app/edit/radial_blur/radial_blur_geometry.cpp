/*
 * Turns the engine's feather into the radial blur's two circles and back, and works out each drag
 * of them. The functions are pure: a drag answers with a changed copy or with nothing, so a caller
 * keeps its old circles when a limit is passed. Points also pass here between the unturned picture
 * and the way it is shown.
 */
#include "edit/radial_blur/radial_blur_geometry.h"

#include <algorithm>

#include "edit/picture/fitting.h"

namespace Kiravo {
namespace {

constexpr int kLeastFeather = 20;
constexpr int kMostFeather = 70;
/// The width of the ring, in pixels of the picture, for each percent of feather.
constexpr double kRingPerFeather = 2.5;

constexpr double kNarrowestRing = 20;
constexpr double kLeastInnerRadius = 5;

}  // namespace

RadialBlurHandleState RadialBlurHandleState::WithFeather(QPointF centre, double radius, int feather,
                                                         double imageScale) {
  const bool isAtLimit = feather == kLeastFeather || feather == kMostFeather;
  // Feather 40 at scale 0.5 gives a ring of 40 * 0.5 * 2.5 = 50 units. At 20 or 70 the ring is
  // that number itself, whatever the scale.
  const double ring = isAtLimit ? feather : feather * imageScale * kRingPerFeather;
  // A radius smaller than the ring gives an inner radius of 0, not a negative one.
  return {centre, radius, std::max(0.0, radius - ring)};
}

int RadialBlurHandleState::ComputeRadialBlurFeather(double imageScale) const {
  const double feather = std::min<double>(kMostFeather, (outerRadius - innerRadius) / kRingPerFeather) / imageScale;
  // The fraction is dropped: a ring of 52 at scale 0.5 is 41.6, so 41. A ring of 20 there comes to
  // 16 and is raised to 20.
  return std::max(kLeastFeather, int(feather));
}

std::optional<RadialBlurHandleState> RadialBlurHandleState::Dragged(BlurHandle::Id handle, QPointF shift,
                                                                    const QRectF& picture) const {
  RadialBlurHandleState moved = *this;
  switch (handle) {
    case BlurHandle::Body:
      moved.centre += shift;
      if (moved.centre.x() < picture.left() || moved.centre.x() > picture.right() || moved.centre.y() < picture.top() ||
          moved.centre.y() > picture.bottom()) {
        return std::nullopt;
      }
      return moved;
    case BlurHandle::Left:
    case BlurHandle::Right:
      moved.outerRadius += handle == BlurHandle::Left ? -shift.x() : shift.x();
      // Refusal includes the limit: with an inner radius of 50, an outer one of 70 is refused and
      // 71 is taken.
      if (moved.outerRadius <= innerRadius + kNarrowestRing || moved.outerRadius >= picture.width() / 2) {
        return std::nullopt;
      }
      return moved;
    case BlurHandle::Up:
    case BlurHandle::Down:
      moved.innerRadius += handle == BlurHandle::Up ? -shift.y() : shift.y();
      if (moved.innerRadius < kLeastInnerRadius || moved.innerRadius >= outerRadius - kNarrowestRing) {
        return std::nullopt;
      }
      return moved;
  }
  return std::nullopt;
}

QPointF GetTransformedCoordinates(KvoImageOrientation orientation, QPointF point) {
  const ScaleRotation turn = GetScaleRotationFrom(orientation);
  // The mirroring works on the unturned picture's x, so it comes before the turn: 0.2 becomes 0.8.
  if (turn.scaleX < 0) point.setX(1 - point.x());
  return ResolveRatioBasedOnRotation(turn.angle == 180 ? turn.angle : -turn.angle, point);
}

KvoImageOrientation Inverse(KvoImageOrientation orientation) {
  using enum KvoImageOrientation;
  // A half turn or a mirroring undoes itself, so only the quarter turns are swapped.
  if (orientation == FQImageOrientationRotate90CW) return FQImageOrientationRotate90CCW;
  return orientation == FQImageOrientationRotate90CCW ? FQImageOrientationRotate90CW : orientation;
}

double VignetteEllipseShare(double midPoint) {
  constexpr double kKnee = 70;
  // Both lines give 0.85 at 70, so the ellipse does not jump there. 35 gives 0.635 and 85 gives
  // 1.075, which is larger than the picture.
  return midPoint < kKnee ? std::lerp(0.42, 0.85, midPoint / kKnee)
                          : std::lerp(0.85, 1.3, (midPoint - kKnee) / (100 - kKnee));
}

}  // namespace Kiravo
