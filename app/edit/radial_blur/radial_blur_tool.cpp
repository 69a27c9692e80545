/*
 * Carries the radial blur between the engine, which holds it in fractions of the whole picture,
 * and the control, which is drawn in the holder's units. Showing the control asks the engine for
 * its blur on the queue, and the answer sets the circles. A drag changes only the circles until it
 * ends; then they are turned back into a gradient and sent as an edit. An empty gradient means
 * there is nothing yet to lay out or place.
 */
#include "edit/radial_blur/radial_blur_tool.h"

#include "edit/picture/fitting.h"

namespace Kiravo {
namespace {

/// The outer radius of a new blur, as a share of the picture's width; the inner one is half of it.
constexpr double kFirstRadiusShare = 0.1;

void SetRadialBlurAmount(IImageEditService& engine, double percent) {
  engine.SetLocalCorrectionParam(Velmora::FQManagerUtils::KvoRadialBlur, percent, /*reportAlways=*/false, {},
                                 Velmora::FQManagerUtils::KvoLocalCorrectionCircularGradient);
}

}  // namespace

void RadialBlurTool::ShowControl(bool shown) {
  // A repeated call must not clear the circles and ask the engine again.
  if (shown == ControlShown()) return;
  SetControlShown(shown);
  gradient.reset();
  // The circles stay at zero until the engine answers, so none from an earlier showing are seen.
  SetHandles({});
  FollowHistory();
}

void RadialBlurTool::FollowHistory() {
  if (!ControlShown()) return;
  fContext.LeaveOriginalView();
  // The fit comes first, because the rectangle and width read below depend on it.
  fContext.Picture()->FitPicture();
  const double radius = fContext.Picture()->EditImageWidth() * kFirstRadiusShare;
  const CircularGradient first = GradientOf({fContext.Picture()->ImageRectCoords.center(), radius, radius / 2});
  // The new blur is captured by value, as this runs on the queue after the method may have
  // returned. An existing blur is left as it is.
  const auto findOrCreate = [first](IImageEditService& engine) {
    if (!engine.GetLocalCorrection({})) engine.SetCircularGradient(first, /*inverted=*/false, {});
    return engine.GetLocalCorrection({});
  };
  fContext.Queue().Ask(findOrCreate, [this](const std::optional<CircularGradient>& found) {
    // The control may have been hidden while the engine was asked; the answer is then dropped and
    // the layout finds no gradient.
    if (ControlShown()) gradient = found;
    FollowLayout();
  });
}

void RadialBlurTool::FollowLayout() {
  if (!gradient) return;
  const CircularGradient& blur = *gradient;
  const PictureView& view = *fContext.Picture();
  const QRectF& picture = view.ImageRectCoords;
  const QPointF place = GetTransformedCoordinates(
      view.orientation, fContext.Picture()->TransformToViewCoordinates({blur.centerX, blur.centerY}));
  // A place of (0.25, 0.5) in a 400 by 300 picture at (100, 50) is (200, 200) in the holder.
  const QPointF centre = picture.topLeft() + QPointF(place.x() * picture.width(), place.y() * picture.height());
  const double scale = fContext.Picture()->GetImageScale();
  const double radius = blur.radiusX * fContext.Picture()->originalSize.width() * scale;
  SetHandles(RadialBlurHandleState::WithFeather(centre, radius, blur.feather, scale));
}

void RadialBlurTool::UpdateVignetteMidPointCircle(double vignetteMidPointValue) {
  ShowVignetteEllipse(vignetteMidPointValue, fContext.Picture()->GetDisplayedImageSize());
}

// The reverse of FollowLayout, step by step: the orientation is undone first, then the crop. A
// change to one needs the same change in the other.
CircularGradient RadialBlurTool::GradientOf(const RadialBlurHandleState& handles) {
  const PictureView& view = *fContext.Picture();
  const QRectF& picture = view.ImageRectCoords;
  const QPointF offset = handles.centre - picture.topLeft();
  const QPointF centre = fContext.Picture()->TransformToOriginalImageCoordinates(GetTransformedCoordinates(
      Inverse(view.orientation), {offset.x() / picture.width(), offset.y() / picture.height()}));
  const double scale = fContext.Picture()->GetImageScale();
  const double radius = handles.outerRadius / scale;
  const QSizeF whole = fContext.Picture()->originalSize;
  // One radius is divided by each side, so the blur stays round in pixels: 80 units at scale 0.2
  // are 400 pixels, or 0.1 and 0.2 of a 4000 by 2000 picture.
  return {.centerX = centre.x(),
          .centerY = centre.y(),
          .radiusX = radius / whole.width(),
          .radiusY = radius / whole.height(),
          .feather = handles.ComputeRadialBlurFeather(scale)};
}

void RadialBlurTool::PlaceBlur() {
  if (!gradient) return;
  gradient = GradientOf(Handles());
  // The edit gets its own copy of the gradient, and reads the inversion from the engine so that
  // moving the blur does not change it.
  fContext.ApplyEdit([placed = *gradient](IImageEditService& engine) {
    engine.SetCircularGradient(placed, engine.GetLocalCorrectionMaskFlag(), {});
  });
}

void RadialBlurTool::Switch(bool on) {
  fContext.ApplyEdit([on, &saved = savedBlurAmount](IImageEditService& engine) {
    // The strength is read before it is set to 0; the other way round, the zero would be saved.
    if (!on) saved = engine.GetLocalCorrectionAmount();
    SetRadialBlurAmount(engine, on ? saved : 0);
  });
}

void RadialBlurTool::MoveHandle(BlurHandle::Id handle, QPointF shift) {
  // A drag past a limit leaves the control where the last one within the limits took it.
  if (const auto moved = handlesAtDragStart.Dragged(handle, shift, fContext.Picture()->ImageRectCoords)) {
    SetHandles(*moved);
  }
}

void RadialBlurTool::DragStarted(BlurHandle::Id part) {
  // Each shift counts from the start of the drag, so it must be added to this copy; adding it to
  // the current circles would count earlier moves again.
  handlesAtDragStart = Handles();
  if (part == BlurHandle::Body) Switch(false);
}

void RadialBlurTool::Drag(BlurHandle::Id part, QPointF shift) { MoveHandle(part, shift); }

void RadialBlurTool::DragCompleted(BlurHandle::Id part) {
  // The blur is placed before its strength returns, so it does not come back at the old place.
  PlaceBlur();
  if (part == BlurHandle::Body) Switch(true);
}

void RadialBlurTool::ToggleInvert() {
  // While the original shows, the toggle only brings the edited picture back.
  if (fContext.LeaveOriginalView()) return;
  fContext.ApplyEdit([](IImageEditService& engine) {
    // The blur is read from the engine, not from the field, which is empty while the control is
    // hidden.
    const std::optional<CircularGradient> gradient = engine.GetLocalCorrection({});
    if (gradient) engine.SetCircularGradient(*gradient, !engine.GetLocalCorrectionMaskFlag(), {});
  });
}

}  // namespace Kiravo
