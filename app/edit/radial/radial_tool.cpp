/*
 * Translates between the blur's handles, in holder coordinates, and the engine's gradient, in
 * fractions of the whole picture. FollowHistory fetches or creates the gradient and FollowLayout
 * places the handles from it; after a drag, PlaceBlur goes the opposite way. The stored gradient
 * is empty until the engine has answered, and until then neither placing does anything.
 */
#include "edit/radial/radial_tool.h"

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

void RadialTool::ShowControl(bool shown) {
  if (shown == fState.ControlShown()) return;
  fState.SetControlShown(shown);
  // Forgets the old gradient and handles, so nothing stale is placed before the engine answers.
  // When hiding, the call below returns at once.
  fState.gradient.reset();
  fState.SetHandles({});
  FollowHistory();
}

void RadialTool::FollowHistory() {
  if (!fState.ControlShown()) return;
  fContext.LeaveOriginalView();
  // Fitted first, because the starting circle is measured on the fitted picture: a shown width of
  // 800 gives radii of 80 and 40.
  fContext.FitPicture();
  const double radius = fContext.ShownSize().width() * kFirstRadiusShare;
  const CircularGradient first = GradientOf({fContext.View().ImageRectCoords.center(), radius, radius / 2});
  const auto findOrCreate = [first](IImageEditService& engine) {
    // An existing blur is kept; the starting one is set only where there is none. Reading it back
    // gives what the engine holds.
    if (!engine.GetLocalCorrection({})) engine.SetCircularGradient(first, /*inverted=*/false, {});
    return engine.GetLocalCorrection({});
  };
  fContext.Queue().Ask(findOrCreate, [this](const std::optional<CircularGradient>& gradient) {
    // The control may have been hidden during the wait. The gradient then stays empty and no
    // handles are placed.
    if (fState.ControlShown()) fState.gradient = gradient;
    FollowLayout();
  });
}

void RadialTool::FollowLayout() {
  if (!fState.gradient) return;
  const CircularGradient& gradient = *fState.gradient;
  const PictureView& view = fContext.View();
  const QRectF& picture = view.ImageRectCoords;
  const QPointF place =
      GetTransformedCoordinates(view.orientation, fContext.ToCrop({gradient.centerX, gradient.centerY}));
  const QPointF centre = picture.topLeft() + QPointF(place.x() * picture.width(), place.y() * picture.height());
  const double scale = fContext.ImageScale();
  // A radius of 0.05 on a width of 4000 at a scale of 0.25 is 50 in the holder.
  const double radius = gradient.radiusX * fContext.OriginalImageSize().width() * scale;
  fState.SetHandles(RadialBlurHandleState::WithFeather(centre, radius, gradient.feather, scale));
}

CircularGradient RadialTool::GradientOf(const RadialBlurHandleState& handles) {
  const PictureView& view = fContext.View();
  const QRectF& picture = view.ImageRectCoords;
  const QPointF offset = handles.centre - picture.topLeft();
  const QPointF centre = fContext.ToWholePicture(GetTransformedCoordinates(
      Inverse(view.orientation), {offset.x() / picture.width(), offset.y() / picture.height()}));
  const double scale = fContext.ImageScale();
  const double radius = handles.outerRadius / scale;
  const QSizeF whole = fContext.OriginalImageSize();
  // One radius is divided by each side, so the blur is a circle in pixels though its fractions
  // differ: 200 in 4000 by 3000 gives 0.05 and about 0.067.
  return {.centerX = centre.x(),
          .centerY = centre.y(),
          .radiusX = radius / whole.width(),
          .radiusY = radius / whole.height(),
          .feather = handles.ComputeRadialBlurFeather(scale)};
}

void RadialTool::PlaceBlur() {
  if (!fState.gradient) return;
  fState.gradient = GradientOf(fState.Handles());
  fContext.ApplyEdit([gradient = *fState.gradient](IImageEditService& engine) {
    // Passes the present mask flag back in, so that moving the blur does not undo an inversion.
    engine.SetCircularGradient(gradient, engine.GetLocalCorrectionMaskFlag(), {});
  });
}

// Off has to come before on: it saves the amount that on puts back.
void RadialTool::Switch(bool on) {
  fContext.ApplyEdit([on, &saved = fState.savedBlurAmount](IImageEditService& engine) {
    if (!on) saved = engine.GetLocalCorrectionAmount();
    SetRadialBlurAmount(engine, on ? saved : 0);
  });
}

void RadialTool::MoveHandle(RadialHandle handle, QPointF shift) {
  // Counted from the start of the drag, so `shift` is the whole distance so far, not the last
  // step.
  fState.SetHandles(fState.handlesAtDragStart.Dragged(handle, shift, fContext.View().ImageRectCoords));
}

void RadialTool::ToggleInvert() {
  fContext.ApplyEdit([](IImageEditService& engine) {
    const std::optional<CircularGradient> gradient = engine.GetLocalCorrection({});
    if (gradient) engine.SetCircularGradient(*gradient, !engine.GetLocalCorrectionMaskFlag(), {});
  });
}

}  // namespace Kiravo
