#pragma once

#include <QPointF>
#include <QSizeF>

#include <algorithm>

#include "edit/bridge/image_edit_service.h"
#include "edit/edit_types.h"

namespace Kiravo {

/// How an orientation is drawn: the picture is mirrored if `scaleX` is -1, then turned clockwise by `angle` degrees.
struct ScaleRotation {
  int scaleX = 1;
  int angle = 0;
};

inline ScaleRotation GetScaleRotationFrom(KvoImageOrientation orientation) {
  constexpr int kAngles[] = {0, 90, 180, -90};
  constexpr int kMirrorBit = 4;
  return {orientation & kMirrorBit ? -1 : 1, kAngles[orientation & (kMirrorBit - 1)]};
}

/// `size` as it stands after a turn by `angle` degrees, a multiple of 90.
inline QSizeF Turned(QSizeF size, double angle) { return std::abs(angle) == 90 ? size.transposed() : size; }

/// Takes a point, in fractions of a picture that is turned by `angle` degrees, back to the unturned picture.
inline QPointF ResolveRatioBasedOnRotation(double angle, QPointF ratio) {
  if (angle == -90) return {1 - ratio.y(), ratio.x()};
  if (angle == 90) return {ratio.y(), 1 - ratio.x()};
  if (angle == 180) return {1 - ratio.x(), 1 - ratio.y()};
  return ratio;
}

inline QSizeF RoomForPicture(QSizeF holder) {
  return (holder - 2 * QSizeF(kPictureMargin, kPictureMargin)).expandedTo({1, 1});
}

/// The scale at which `size` just fits into `room`. A picture is never enlarged to fit.
inline double FitScale(QSizeF size, QSizeF room) {
  return size.isEmpty() ? 1 : std::min({1.0, room.width() / size.width(), room.height() / size.height()});
}

}  // namespace Kiravo
