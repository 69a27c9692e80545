/*
 * Sets the handles as a group and shows the vignette circle for a moment whenever its midpoint
 * changes.
 */
#include "edit/radial/radial_state.h"

namespace Kiravo {

using namespace std::chrono_literals;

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
  // Restarts the half second, so the circle stays up while changes keep coming.
  fHideVignetteTimer.start();
}

}  // namespace Kiravo
