#include <array>

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/analytics.h"

namespace Kiravo {
namespace {

using namespace std::chrono_literals;

constexpr double kZoomUnitsPerFactor = 10'000;
/// By the tags of the buttons that offer them.
constexpr std::array kZoomFactorOptions = {1.0, 1.25, 1.5, 1.75, 2.0};

}  // namespace

ConnectionTable EditPage::ZoomConnections() {
  return {
      Store(EditConnection::ZoomPanel, fZoom.sliderPanel).On("hoveredChanged", &EditPage::RestartZoomPanelTimer),
      Wire<Slider>(EditConnection::ZoomSlider)
          .On("moved", &EditPage::ZoomSliderValueChanged)
          .On("manipulationCompleted", &EditPage::ZoomSliderManipulatedCompleted),
      Wire<Button>(EditConnection::ZoomFactor).On("clicked", &EditPage::OnZoomFactorOptionClicked),
      Wire<Button>(EditConnection::Zoom).On("clicked", &EditPage::ZoomButton_Click),
      Store(EditConnection::Viewer, fZoom.viewer).On("zoomFactorChanged", &EditPage::OnMouseWheelChanged),
  };
}

void EditPage::SetUpZoom() {
  fZoom.hidePanelTimer.setSingleShot(true);
  fZoom.hidePanelTimer.setInterval(2s);
  fZoom.hidePanelTimer.callOnTimeout(this, [this] { fViewModel.Picture()->SetZoomSliderPanelVisible(false); });

  fZoom.sharpenTimer.setSingleShot(true);
  fZoom.sharpenTimer.setInterval(150ms);
  fZoom.sharpenTimer.callOnTimeout(this, [this] { fViewModel.RenderFitToScreen(fViewModel.ShowsOnlyCropArea()); });

  connect(&fViewModel, &EditPageViewModel::EditorReset, this, [this] { fZoom.viewer.ZoomTo(1); });
  OnMouseWheelChanged();
}

void EditPage::ZoomButton_Click() {
  TrackAction("Zoom", "TopBarButtonClicked");
  fViewModel.Picture()->SetZoomSliderPanelVisible(!fViewModel.Picture()->ZoomSliderPanelVisible());
  RestartZoomPanelTimer();
}

void EditPage::RestartZoomPanelTimer() {
  if (fZoom.sliderPanel.Get("hovered").toBool()) {
    fZoom.hidePanelTimer.stop();
  } else {
    fZoom.hidePanelTimer.start();
  }
}

void EditPage::ZoomSliderValueChanged(Slider sender) {
  fZoom.viewer.ZoomTo(1 + sender.Value() / kZoomUnitsPerFactor);
  RestartZoomPanelTimer();
}

void EditPage::ZoomSliderManipulatedCompleted() {
  TrackAction("Zoom: ZoomValue", QString::number(fZoom.viewer.ZoomFactor()));
}

void EditPage::OnZoomFactorOptionClicked(Button sender) {
  fZoom.viewer.ZoomTo(kZoomFactorOptions.at(sender.Tag().toInt()));
  RestartZoomPanelTimer();
}

void EditPage::OnMouseWheelChanged() {
  const double factor = fZoom.viewer.ZoomFactor();
  fViewModel.Picture()->SetCurrentZoomValue((factor - 1) * kZoomUnitsPerFactor);
  if (std::exchange(fViewModel.Picture()->zoomFactor, factor) != factor) fZoom.sharpenTimer.start();
}

}  // namespace Kiravo
