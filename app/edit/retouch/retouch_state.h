#pragma once

#include "xaml/observable_property.h"

namespace Kiravo {

/// What the panels of the tools that repair a spot show.
class RetouchState : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("RetouchState is made by the code")

 public:
  static constexpr double kFirstBrushSize = 10;

  /// The brush's radius, in units of the fitted picture.
  KIRAVO_PROPERTY(double, BlemishRemovalBrushSizeValue, kFirstBrushSize);
  /// The brush is shown in the middle of the view, from a change of its size until the pointer is over the picture.
  KIRAVO_PROPERTY(bool, BlemishRemovalEllipseVisibility);

  /// For a new visit of the page.
  void Reset();
};

}  // namespace Kiravo
