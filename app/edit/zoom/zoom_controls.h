#pragma once

#include <QTimer>

#include "xaml/elements.h"

namespace Kiravo {

/// Magnifies and pans the picture's holder. Signal: `zoomFactorChanged`.
struct ZoomViewer : ScrollViewer {
  static constexpr const char* kClassName = "ZoomViewer";
  using ScrollViewer::ScrollViewer;

  double ZoomFactor() const { return Get("zoomFactor").toDouble(); }
  /// Keeps in place what is in the middle of the view.
  void ZoomTo(double factor) const { QMetaObject::invokeMethod(Object(), "zoomTo", Q_ARG(double, factor)); }
};

struct ZoomControls {
  ZoomViewer viewer;
  Panel sliderPanel;
  QTimer hidePanelTimer;
  /// Runs out when the zoom has come to rest and a sharper render is worth its cost.
  QTimer sharpenTimer;
};

}  // namespace Kiravo
