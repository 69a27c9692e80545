// Keeps the control on the picture and the engine's radial blur in step.

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/radial/radial_state.h"

namespace Kiravo {
namespace {

using namespace std::chrono_literals;
using namespace Velmora::FQManagerUtils;

/// The outer radius of a new blur, as a share of the picture's width; the inner one is half of it.
constexpr double kFirstRadiusShare = 0.1;

void SetRadialBlurAmount(IImageEditService& engine, double percent) {
  engine.SetLocalCorrectionParam(KvoRadialBlur, percent, /*reportAlways=*/false, {},
                                 KvoLocalCorrectionCircularGradient);
}

RadialHandle HandleOf(Panel sender) {
  const QString name = sender.Object()->objectName();
  if (name == "LeftButton") return RadialHandle::kLeft;
  if (name == "RightButton") return RadialHandle::kRight;
  if (name == "UpButton") return RadialHandle::kUp;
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
  fHideVignetteTimer.start();
}

void EditPageViewModel::SetUpRadialBlur() {
  connect(this, &EditPageViewModel::PictureLaidOut, this, &EditPageViewModel::LayoutRadialBlurHandles);
  connect(this, &EditPageViewModel::HistoryChanged, this, &EditPageViewModel::InitializeRadialBlurUIHandles);
  connect(this, &EditPageViewModel::RadiulBlurBoxVisibleChanged, this, [this] {
    fRadial->gradient.reset();
    fRadial->SetHandles({});
    InitializeRadialBlurUIHandles();
  });
}

void EditPageViewModel::InitializeRadialBlurUIHandles() {
  if (!RadiulBlurBoxVisible()) return;
  LeaveOriginalView();
  RescaleImage();
  const double radius = EditImageWidth() * kFirstRadiusShare;
  const CircularGradient first = GradientOf({fView.ImageRectCoords.center(), radius, radius / 2});
  const auto findOrCreate = [first](IImageEditService& engine) {
    if (!engine.GetLocalCorrection({})) engine.SetCircularGradient(first, /*inverted=*/false, {});
    return engine.GetLocalCorrection({});
  };
  fQueue.Ask(findOrCreate, [this](const std::optional<CircularGradient>& gradient) {
    if (RadiulBlurBoxVisible()) fRadial->gradient = gradient;
    LayoutRadialBlurHandles();
  });
}

void EditPageViewModel::LayoutRadialBlurHandles() {
  if (!fRadial->gradient) return;
  const CircularGradient& gradient = *fRadial->gradient;
  const QRectF& picture = fView.ImageRectCoords;
  const QPointF place =
      GetTransformedCoordinates(fView.orientation, TransformToViewCoordinates({gradient.centerX, gradient.centerY}));
  const QPointF centre = picture.topLeft() + QPointF(place.x() * picture.width(), place.y() * picture.height());
  const double radius = gradient.radiusX * OriginalImageSize().width() * GetImageScale();
  fRadial->SetHandles(RadialBlurHandleState::WithFeather(centre, radius, gradient.feather, GetImageScale()));
}

CircularGradient EditPageViewModel::GradientOf(const RadialBlurHandleState& handles) {
  const QRectF& picture = fView.ImageRectCoords;
  const QPointF offset = handles.centre - picture.topLeft();
  const QPointF centre = TransformToOriginalImageCoordinates(GetTransformedCoordinates(
      Inverse(fView.orientation), {offset.x() / picture.width(), offset.y() / picture.height()}));
  const double radius = handles.outerRadius / GetImageScale();
  return {.centerX = centre.x(),
          .centerY = centre.y(),
          .radiusX = radius / OriginalImageSize().width(),
          .radiusY = radius / OriginalImageSize().height(),
          .feather = handles.ComputeRadialBlurFeather(GetImageScale())};
}

void EditPageViewModel::SetCircularGradientForRadialBlur() {
  if (!fRadial->gradient) return;
  fRadial->gradient = GradientOf(fRadial->Handles());
  ApplyEdit([gradient = *fRadial->gradient](IImageEditService& engine) {
    engine.SetCircularGradient(gradient, engine.GetLocalCorrectionMaskFlag(), {});
  });
}

void EditPageViewModel::SwitchRadialBlur(bool switchOn) {
  ApplyEdit([switchOn, &saved = fRadial->savedBlurAmount](IImageEditService& engine) {
    if (!switchOn) saved = engine.GetLocalCorrectionAmount();
    SetRadialBlurAmount(engine, switchOn ? saved : 0);
  });
}

void EditPageViewModel::MoveRadialBlurHandle(RadialHandle handle, QPointF shift) {
  fRadial->SetHandles(fRadial->handlesAtDragStart.Dragged(handle, shift, fView.ImageRectCoords));
}

void EditPageViewModel::ToggleRadialBlurInvert() {
  ApplyEdit([](IImageEditService& engine) {
    const std::optional<CircularGradient> gradient = engine.GetLocalCorrection({});
    if (gradient) engine.SetCircularGradient(*gradient, !engine.GetLocalCorrectionMaskFlag(), {});
  });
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
  fViewModel.SetCircularGradientForRadialBlur();
  if (HandleOf(sender) == RadialHandle::kBody) fViewModel.SwitchRadialBlur(true);
}

void EditPage::RadialBlurInvertButtonClicked() {
  if (!fViewModel.LeaveOriginalView()) fViewModel.ToggleRadialBlurInvert();
}

}  // namespace Kiravo
