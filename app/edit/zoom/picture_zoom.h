#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>

#include "xaml/user_control.h"

namespace Kiravo {

class EditPageViewModel;

/// The zoom of the picture: the bar's button and the panel of the slider and the factors, the viewer around the
/// holder, which markup tells of each change of its factor and which zooms when this asks, and the pinch and pan of
/// the picture. Once the zoom has come to rest, the picture is rendered sharp for it. Markup calls it as
/// `viewModel.Zoom`.
class PictureZoom : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("PictureZoom is made by the edit page's view model")

 public:
  explicit PictureZoom(EditPageViewModel& model);

  /// Shows or hides the panel.
  Q_INVOKABLE void TogglePanel();
  /// The panel hides itself a while after the pointer has left it.
  Q_INVOKABLE void HoverPanel(bool hovered);
  /// The slider has been moved to `value`, in ten-thousandths above a factor of 1.
  Q_INVOKABLE void Slide(double value);
  Q_INVOKABLE void SlideEnded();
  /// A button of the panel, by its place: fit, 125%, 150%, 175% or 200%.
  Q_INVOKABLE void ChooseFactor(int option);
  /// The viewer's factor has changed, by the wheel, a key or a request of this.
  Q_INVOKABLE void FollowViewer(double factor);

  /// By `shift` in the viewer's units.
  Q_INVOKABLE void Pan(QPointF shift);
  /// By `factor` about `position`, in the holder.
  Q_INVOKABLE void Pinch(double factor, QPointF position);
  Q_INVOKABLE void PinchEnded();

  /// Renders the picture sharp for the screen once it has come to rest.
  void SharpenLater() { fSharpenTimer.start(); }

 signals:
  // In lower case, as markup names their handlers.
  /// The viewer should zoom to `factor`, keeping in place what is in its middle.
  void zoomRequested(double factor);

 private:
  void RestartPanelTimer();

  EditPageViewModel& fModel;
  /// The viewer's.
  double fFactor = 1;
  bool fPanelHovered = false;
  QTimer fHidePanelTimer;
  /// Runs out when the zoom has come to rest and a sharper render is worth its cost.
  QTimer fSharpenTimer;
};

}  // namespace Kiravo
