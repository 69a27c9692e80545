/*
 * Connects the radial blur's panels and invert button to the view model, and holds the state
 * behind the handles and the vignette circle. A drag records the handles at its start, moves them
 * from that record, and writes the gradient to the engine when it ends.
 */
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/radial/radial_state.h"

namespace Kiravo {
namespace {

using namespace std::chrono_literals;

RadialHandle HandleOf(Panel sender) {
  const QString name = sender.Object()->objectName();
  if (name == "LeftButton") return RadialHandle::kLeft;
  if (name == "RightButton") return RadialHandle::kRight;
  if (name == "UpButton") return RadialHandle::kUp;
  // Any other sender counts as the body, which moves the whole blur.
  return name == "DownButton" ? RadialHandle::kDown : RadialHandle::kBody;
}

}  // namespace

RadialState::RadialState() {
  fHideVignetteTimer.setSingleShot(true);
  fHideVignetteTimer.setInterval(500ms);
  fHideVignetteTimer.callOnTimeout(this, [this] { SetVignetteMidPointCircleVisible(false); });
}

void RadialState::SetHandles(const RadialBlurHandleState& handles) {
  SetBlurCentre(handles.centre);
  SetBlurOuterRadius(handles.outerRadius);
  SetBlurInnerRadius(handles.innerRadius);
}

void RadialState::UpdateVignetteMidPointCircle(double vignetteMidPointValue, QSizeF picture) {
  SetVignetteEllipseSize(picture * VignetteEllipseShare(vignetteMidPointValue));
  SetVignetteMidPointCircleVisible(true);
  // Starting a running timer restarts it, so the circle goes half a second after the last change,
  // not the first.
  fHideVignetteTimer.start();
}

ConnectionTable EditPage::RadialConnections() {
  return {
      Wire<Button>(EditConnection::RadialBlurInvert).On("clicked", &EditPage::RadialBlurInvertButtonClicked),
      Wire<Panel>(EditConnection::RadialBlur)
          .On("manipulationStarted", &EditPage::ManiStarted)
          .On("manipulationDelta", &EditPage::ManiDelta)
          .On("manipulationCompleted", &EditPage::ManiCompleted),
  };
}

void EditPage::ManiStarted(Panel sender) {
  fViewModel.Radial()->handlesAtDragStart = fViewModel.Radial()->Handles();
  // The user should see what the sharp middle is being moved onto.
  if (HandleOf(sender) == RadialHandle::kBody) fViewModel.SwitchRadialBlur(false);
}

void EditPage::ManiDelta(Panel sender, QPointF shift) { fViewModel.MoveRadialBlurHandle(HandleOf(sender), shift); }

void EditPage::ManiCompleted(Panel sender) {
  // The new place is applied before the blur comes back on, so it does not reappear at the old
  // one.
  fViewModel.SetCircularGradientForRadialBlur();
  if (HandleOf(sender) == RadialHandle::kBody) fViewModel.SwitchRadialBlur(true);
}

void EditPage::RadialBlurInvertButtonClicked() {
  // While the original is on view, the click only leaves that view and inverts nothing.
  if (!fViewModel.LeaveOriginalView()) fViewModel.ToggleRadialBlurInvert();
}

}  // namespace Kiravo
