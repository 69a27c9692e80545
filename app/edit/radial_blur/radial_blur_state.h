#pragma once

#include <QTimer>

#include <optional>

#include "edit/radial_blur/radial_blur_geometry.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// What is drawn over the picture for the radial blur and for the vignette, in the holder's coordinates.
class RadialBlurState : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("RadialBlurState is made by the code")

 public:
  RadialBlurState();

  /// The blur's control lies over the picture.
  KIRAVO_PROPERTY(bool, ControlShown);
  KIRAVO_PROPERTY(QPointF, BlurCentre);
  /// 0 until the engine has said where the blur is.
  KIRAVO_PROPERTY(double, BlurOuterRadius);
  KIRAVO_PROPERTY(double, BlurInnerRadius);
  /// The blur is of the middle in place of the rest, as the engine has it.
  KIRAVO_PROPERTY(bool, RadialBlurInvertEnabled);

  RadialBlurHandleState Handles() const { return {BlurCentre(), BlurOuterRadius(), BlurInnerRadius()}; }
  void SetHandles(const RadialBlurHandleState& handles);

  /// The engine's ellipse, while the control is shown.
  std::optional<CircularGradient> gradient;
  RadialBlurHandleState handlesAtDragStart;
  /// The strength that is taken off while the control is moved. Only the engine's queue touches it.
  double savedBlurAmount = 0;

  KIRAVO_PROPERTY(QSizeF, VignetteEllipseSize);
  KIRAVO_PROPERTY(bool, VignetteMidPointCircleVisible);

  /// Shows the ellipse for a moment, at its share of the picture's size.
  void ShowVignetteEllipse(double vignetteMidPointValue, QSizeF picture);

 private:
  QTimer fHideVignetteTimer;
};

}  // namespace Kiravo
