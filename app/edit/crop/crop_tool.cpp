/*
 * Runs the crop tool between the screen and the engine. Opening only asks for a render; the first
 * one to arrive creates `data`, and until then the gestures and most commands return at once.
 * Straightening, ratios and drags change `data` first, show it through `ShowBox` and then hand it
 * to the engine's queue. Turns, flips and resets go the other way: the engine changes first, and
 * the tool is arranged again from a snapshot of it.
 */
#include "edit/crop/crop_tool.h"

#include <cmath>
#include <utility>

#include "edit/picture/fitting.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr int kCropSubject = 2000;
/// The straighten slider is read to a tenth of a degree.
constexpr double kStepsPerDegree = 10;

}  // namespace

QVariantList CropState::AspectRatioList() {
  QVariantList plain;
  QVariantList ofSites;
  for (int index = 0; const AspectRatio& ratio : AspectRatios()) {
    // The index is the place in `AspectRatios()`, not in the returned list, so that
    // `SelectAspectRatio` still finds the right entry after the two groups are joined.
    const bool isPlain = index <= kOriginalAspectRatio || QChar(ratio.name[0]).isDigit();
    (isPlain ? plain : ofSites) << QVariantMap{{"index", index++},
                                               {"AspectRatioName", GetResourceString(ratio.labelKey)},
                                               {"Ratio", ratio.width / ratio.height}};
  }
  return plain + ofSites;
}

// Looks the index up unchecked, so it must be a place in `AspectRatios()`.
void CropState::SelectConstraint(int index) {
  SetSelectedConstraintIndex(index);
  SetCropConstraintText(GetResourceString(AspectRatios()[index].labelKey));
}

void CropTool::Forget() {
  data.reset();
  SetInternalBox({});
}

void CropTool::Open() {
  fContext.OpenEditPanel(EditTool::Crop, *this);
  // The tool is laid out when this render arrives, which ends the guard.
  fContext.Status()->SetImageActivityInProgress(true);
  fContext.RenderFitToScreen(false);
}

void CropTool::Commit() {
  fContext.LeaveOriginalView();
  fContext.CollapsedState();
  fContext.RenderFitToScreen(true);
}

// The gestures have already reached the engine, so dropping `data` would not be enough: their
// changes have to be undone there.
void CropTool::Cancel() {
  fContext.UndoOpenTool();
  fContext.CollapsedState();
  fContext.RefreshAfterHistoryChange();
}

void CropTool::FollowRender(const EditSnapshot& snapshot) {
  // Later renders leave `data` alone, or they would overwrite a box that the user has moved since.
  if (!data) Arrange(snapshot);
}

void CropTool::Arrange(const EditSnapshot& snapshot) {
  const CropData& box =
      data.emplace(fContext.Picture()->holder, fContext.Picture()->originalSize, snapshot.crop, snapshot.orientation);
  // The slider's reach is set before `ShowBox` sets its value, so that the value meets the range
  // of this picture.
  SetStraightenMaximum(box.StraightenLimit());
  SetPictureRatio(box.PictureRatio());
  SelectConstraint(snapshot.constraintIndex);
  ShowBox();
}

void CropTool::FollowHistory() {
  if (!data) return;
  fContext.Queue().Ask(EditSnapshot::Read, [this](const EditSnapshot& snapshot) {
    // The answer comes later, and the tool may have closed since the question was asked.
    if (data) Arrange(snapshot);
  });
}

void CropTool::FollowHolder() {
  if (!data) return;
  // The new geometry is built from the old one's values before it replaces it, so changes not yet
  // handed to the engine survive.
  data = CropData(fContext.Picture()->holder, fContext.Picture()->originalSize, data->Values(), data->Orientation());
  // A drag under way began on the box before.
  fBoxShift.reset();
  ShowBox();
}

void CropTool::ShowBox() {
  const CropData& box = *data;
  const QSizeF holder = fContext.Picture()->holder;
  const QSizeF whole = fContext.Picture()->originalSize;
  const ScaleRotation turn = GetScaleRotationFrom(box.Orientation());
  // The fit is measured on the turned picture, while `size` stays unturned because the transform
  // below does the turning.
  const double fit = FitScale(Turned(whole, turn.angle), RoomForPicture(holder));
  const QSizeF size = whole * fit;
  const QPointF centre = box.CropCenterInImage() * fit;
  const QSizeF origin = (holder - size) / 2;

  // The picture lies centred in the holder and is then moved until `centre` falls on the middle of
  // the box. With a holder of 1000 by 800, a picture of 1800 by 1200 and a fit of 0.5, `size` is
  // 900 by 600 and `origin` is (50, 100). A box centred at (500, 400) over pixel (900, 600) needs
  // no translation. The scales are relative to the fit, so a box scale of 0.6 gives 1.2.
  fContext.Picture()->ShowTransform({
      .size = size,
      .centre = centre,
      .rotation = box.Rotation(),
      .scaleX = turn.scaleX * box.Scale() / fit,
      .scaleY = box.Scale() / fit,
      .translation = box.CropRect().center() - QPointF(origin.width(), origin.height()) - centre,
  });
  SetInternalBox(box.CropRect());
  SetStraightenValue(box.Angle());
}

void CropTool::HandOver(bool render) {
  // The values are copied now, since `data` may have changed or gone by the time the queue runs
  // the job.
  const auto handOver = [crop = data->Values(), constraint = SelectedConstraintIndex()](IImageEditService& engine) {
    engine.SetCropValues(crop);
    engine.SetSelectedConstraintIndex(constraint);
  };
  fContext.LeaveOriginalView();
  fContext.History()->AddUndoEntryAndUpdateUI();
  fContext.Queue().Post(handOver, kCropSubject);
  if (render) fContext.RenderFitToScreen(false);
}

void CropTool::ChangeInEngine(EngineQueue::Job change) {
  if (!data) return;
  fContext.ApplyEdit(std::move(change));
  FollowHistory();
}

void CropTool::Rotate(bool clockwise) {
  TrackAction(kEditCategory, clockwise ? "Crop: RotateRight" : "Crop: RotateLeft");
  ChangeInEngine([clockwise](IImageEditService& engine) { engine.Rotate(clockwise); });
}

void CropTool::Flip(bool vertical) {
  TrackAction(kEditCategory, vertical ? "Crop: FlipV" : "Crop: FlipH");
  ChangeInEngine([vertical](IImageEditService& engine) { engine.Flip(vertical); });
}

void CropTool::Reset() {
  // All three settings go in one job, so that the snapshot read afterwards cannot fall between
  // them.
  ChangeInEngine([](IImageEditService& engine) {
    engine.SetOrientation(KvoImageOrientation::FQImageOrientationNormal);
    engine.SetCropValues({});
    engine.SetSelectedConstraintIndex(kFreeAspectRatio);
  });
}

void CropTool::SelectAspectRatio(int index) {
  if (!data) return;
  CropData& shape = *data;
  const QRectF box = shape.CropRect();
  const AspectRatio& ratio = AspectRatios()[index];
  if (index != kFreeAspectRatio) {
    shape.SetAspectRatio(index == kOriginalAspectRatio ? shape.PictureRatio() : ratio.width / ratio.height);
  }
  // Choosing the same entry again still refits a box that has changed shape; only when nothing
  // changes are the undo entry and the render spared.
  if (index == SelectedConstraintIndex() && shape.CropRect() == box) return;
  SelectConstraint(index);
  ShowBox();
  HandOver(/*render=*/true);
}

void CropTool::AddOrRemoveBorders(bool add) {
  if (!data) return;
  fContext.LeaveOriginalView();
  fContext.History()->AddUndoEntryAndUpdateUI();
  fContext.Queue().Post(
      [add, &border = borderIndexBeforeCrop, render = fContext.RenderJob(false)](IImageEditService& engine) {
        // With frame 4, the start of a gesture stores 4 and applies 0, and the end applies 4 and
        // clears the store. Without a frame the start does nothing, but the end still renders,
        // because the gestures hand over their crop without a render.
        if (!add) border = engine.GetCurrentBorderIndex();
        if (border > 0) engine.ApplyBorder(add ? border : 0);
        if (border > 0 || add) render(engine);
        if (add) border = 0;
      });
}

void CropTool::StraightenStarted() { AddOrRemoveBorders(false); }

void CropTool::Straighten(double angle) {
  if (!data) return;
  data->Straighten(std::round(angle * kStepsPerDegree) / kStepsPerDegree);
  ShowBox();
  HandOver(/*render=*/false);
}

void CropTool::StraightenCompleted() {
  AddOrRemoveBorders(true);
  TrackAction(kEditCategory, "Crop: Straighten");
}

void CropTool::DragStarted() {
  if (!data) return;
  AddOrRemoveBorders(false);
  data->BeginDrag();
  // Only `DragBox` fills the shift, so a drag of a handle ends without dropping the box.
  fBoxShift.reset();
}

void CropTool::DragHandles(int edges, QPointF shift) {
  if (!data) return;
  // Unlike `DragBox`, this changes `data` with each move; the picture and the engine follow when
  // the drag ends.
  data->MoveEdges(Qt::Edges::fromInt(edges), shift, /*keepRatio=*/SelectedConstraintIndex() != kFreeAspectRatio);
  SetInternalBox(data->CropRect());
}

void CropTool::DragBox(QPointF shift) {
  if (!data) return;
  fBoxShift = shift;
  SetInternalBox(data->DraggedBox(shift));
}

void CropTool::DragCompleted() {
  if (!data) return;
  if (const std::optional<QPointF> shift = std::exchange(fBoxShift, std::nullopt)) data->DropBox(*shift);
  ShowBox();
  // The crop must be queued before the frame is put back, since that job also renders and has to
  // show the new crop.
  HandOver(/*render=*/false);
  AddOrRemoveBorders(true);
}

}  // namespace Kiravo
