/*
 * Requests renders from the engine and draws what comes back. A job reads the engine's state,
 * announces it to the mailbox and renders; setImage drops the result into the mailbox, and
 * ShowRender takes it out on the interface thread. Renders that arrive faster than they can be
 * drawn replace one another, so only the newest is shown.
 */
#include "edit/crop/crop_state.h"
#include "edit/edit_page_view_model.h"
#include "edit/picture/fitting.h"

namespace Kiravo {
namespace {

constexpr int kRenderSubject = -1;

}  // namespace

void EditPageViewModel::RenderFitToScreen(bool inRenderOnlyCropArea) {
  if (HasPicture()) fQueue.Post(RenderJob(inRenderOnlyCropArea), kRenderSubject);
}

// View values are copied here, before the job runs on the queue. A picture of 4000 by 3000 in a
// room of 1000 by 800 fits at 0.25; a pixel ratio of 2 makes that 0.5, and zooming raises it to 1
// at most.
EngineQueue::Job EditPageViewModel::RenderJob(bool renderOnlyCropArea) {
  const QSizeF room = RoomForPicture(fView->holder);
  const QSizeF whole = fView->originalSize;
  const double magnification = fView->devicePixelRatio * fView->zoomFactor * std::max(1.0, std::abs(fView->ScaleY()));
  return [=, this](IImageEditService& engine) {
    const EditSnapshot snapshot = EditSnapshot::Read(engine);
    // Must precede the render, since the mailbox pairs each picture with the latest announcement.
    fRenders.Announce(snapshot, renderOnlyCropArea);
    QMetaObject::invokeMethod(this, [this, snapshot] { fHistory->ApplySnapshot(snapshot); }, Qt::QueuedConnection);

    const QSizeF shown =
        renderOnlyCropArea ? snapshot.imageSize : Turned(whole, GetScaleRotationFrom(snapshot.orientation).angle);
    engine.RenderImage(std::min(1.0, FitScale(shown, room) * magnification), QRectF({}, whole), renderOnlyCropArea);
  };
}

void EditPageViewModel::RescaleImage() {
  if (OpenTool() != EditTool::Crop) fView->FitPicture();
}

void EditPageViewModel::setImage(QImage render, QRectF area, KvoViewLayerType, KvoViewStatusType) {
  // If the mailbox was still full, a call to `show` is already on its way and will find this newer
  // render. Three renders in a row thus lead to one drawing, of the third.
  if (render.isNull() || !fRenders.Put(std::move(render), area.size())) return;
  const auto show = [this] {
    const std::optional<Render> newest = fRenders.Take();
    if (newest && HasPicture()) ShowRender(*newest);
  };
  QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void EditPageViewModel::ShowRender(const Render& render) {
  const bool isFirst = !std::exchange(fOpening.firstRenderHandled, true);
  const KvoImageOrientation orientation = render.snapshot.orientation;
  // For a straightened crop, the engine reports the box around it.
  const QSizeF area = render.snapshot.crop.angle != 0
                          ? Turned(render.snapshot.imageSize, GetScaleRotationFrom(orientation).angle)
                          : render.area;

  // A render that was asked for before the crop tool opened or closed would be shown in the wrong shape.
  if (render.showsOnlyCropArea != ShowsOnlyCropArea()) return;
  fView->crop = render.snapshot.crop;
  if (OpenTool() == EditTool::Crop) {
    // The crop tool places the picture itself.
    fView->ImageRectCoords = {};
    fCropTool->FollowRender(render.snapshot);
  } else if (isFirst || fView->ImageRectCoords.isEmpty() || area != fView->renderedArea ||
             orientation != fView->orientation) {
    // Laid out anew only when the shape or orientation differs, or no rectangle is left; otherwise
    // an edit keeps the user's zoom and pan.
    fView->renderedArea = area;
    fView->orientation = orientation;
    RescaleImage();
  }
  fView->SetEditImageBitmap(render.picture);

  if (isFirst) {
    SetIsNavigationInProgress(false);
    fStatus->SetImageActivityStatusText({});
  }
  if (!fQueue.HasLongCall()) fStatus->SetImageActivityInProgress(false);
}

}  // namespace Kiravo
