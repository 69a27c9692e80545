/*
 * Joins the zoom controls to the viewer and the picture. The slider, the buttons and an editor
 * reset only emit zoomRequested; the viewer does the zooming and reports back to FollowViewer,
 * which stores the factor, moves the slider and schedules a sharp render. Pan and pinch act on the
 * picture directly.
 */
#include <array>

#include "edit/edit_page_view_model.h"
#include "edit/zoom/picture_zoom.h"
#include "services/analytics.h"

namespace Kiravo {
namespace {

using namespace std::chrono_literals;

// Converts both ways: a slider value of 2500 asks for a factor of 1.25, and a reported 1.25 puts
// the slider at 2500.
constexpr double kZoomUnitsPerFactor = 10'000;
/// By the places of the buttons that offer them.
constexpr std::array kZoomFactorOptions = {1.0, 1.25, 1.5, 1.75, 2.0};

}  // namespace

PictureZoom::PictureZoom(EditPageViewModel& model) : fModel(model) {
  fHidePanelTimer.setSingleShot(true);
  fHidePanelTimer.setInterval(2s);
  fHidePanelTimer.callOnTimeout(this, [this] { fModel.Picture()->SetZoomSliderPanelVisible(false); });

  fSharpenTimer.setSingleShot(true);
  fSharpenTimer.setInterval(150ms);
  // Each start begins the 150 ms anew, so a run of quick changes costs one render after the last
  // of them.
  fSharpenTimer.callOnTimeout(this, [this] { fModel.RenderFitToScreen(fModel.ShowsOnlyCropArea()); });

  connect(&fModel, &EditPageViewModel::EditorReset, this, [this] { emit zoomRequested(1); });
}

void PictureZoom::TogglePanel() {
  TrackAction("Zoom", "TopBarButtonClicked");
  fModel.Picture()->SetZoomSliderPanelVisible(!fModel.Picture()->ZoomSliderPanelVisible());
  RestartPanelTimer();
}

void PictureZoom::HoverPanel(bool hovered) {
  fPanelHovered = hovered;
  RestartPanelTimer();
}

// Also runs when TogglePanel has just hidden the panel; the timer then hides it once more, without
// effect.
void PictureZoom::RestartPanelTimer() {
  if (fPanelHovered) {
    fHidePanelTimer.stop();
  } else {
    fHidePanelTimer.start();
  }
}

void PictureZoom::Slide(double value) {
  emit zoomRequested(1 + value / kZoomUnitsPerFactor);
  RestartPanelTimer();
}

void PictureZoom::SlideEnded() { TrackAction("Zoom: ZoomValue", QString::number(fFactor)); }

void PictureZoom::ChooseFactor(int option) {
  // at() throws for a place outside 0 to 4.
  emit zoomRequested(kZoomFactorOptions.at(option));
  RestartPanelTimer();
}

void PictureZoom::FollowViewer(double factor) {
  fFactor = factor;
  fModel.Picture()->SetCurrentZoomValue((factor - 1) * kZoomUnitsPerFactor);
  // exchange yields the former factor, so a report that changes nothing causes no render.
  if (std::exchange(fModel.Picture()->zoomFactor, factor) != factor) fSharpenTimer.start();
}

// The shift is divided by the magnification: at a factor of 2, moving by 40 in the viewer shifts
// the picture by 20.
void PictureZoom::Pan(QPointF shift) { fModel.Picture()->UpdateTranslateOnNewScale(shift / fFactor); }

void PictureZoom::Pinch(double factor, QPointF position) { fModel.Picture()->PinchImage(factor, position); }

void PictureZoom::PinchEnded() {
  fModel.Picture()->RePositionImage();
  fSharpenTimer.start();
}

}  // namespace Kiravo
