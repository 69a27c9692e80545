/*
 * Sets the circles in one call and shows the vignette's ellipse, which a single-shot timer hides
 * again.
 */
#include "edit/radial_blur/radial_blur_state.h"

namespace Kiravo {

using namespace std::chrono_literals;

RadialBlurState::RadialBlurState() {
  fHideVignetteTimer.setSingleShot(true);
  fHideVignetteTimer.setInterval(500ms);
  fHideVignetteTimer.callOnTimeout(this, [this] { SetVignetteMidPointCircleVisible(false); });
}

void RadialBlurState::SetHandles(const RadialBlurHandleState& handles) {
  SetBlurCentre(handles.centre);
  SetBlurOuterRadius(handles.outerRadius);
  SetBlurInnerRadius(handles.innerRadius);
}

void RadialBlurState::ShowVignetteEllipse(double vignetteMidPointValue, QSizeF picture) {
  SetVignetteEllipseSize(picture * VignetteEllipseShare(vignetteMidPointValue));
  SetVignetteMidPointCircleVisible(true);
  // Starting a running timer begins its 500 ms anew, so the ellipse stays up while the value keeps
  // changing.
  fHideVignetteTimer.start();
}

}  // namespace Kiravo
