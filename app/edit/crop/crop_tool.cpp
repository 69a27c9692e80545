#include "edit/crop/crop_tool.h"

#include "edit/picture/fitting.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr int kCropSubject = 2000;

}  // namespace

QVariantList CropState::AspectRatioList() {
  QVariantList plain;
  QVariantList ofSites;
  for (int index = 0; const AspectRatio& ratio : AspectRatios()) {
    const bool isPlain = index <= kOriginalAspectRatio || QChar(ratio.name[0]).isDigit();
    (isPlain ? plain : ofSites) << QVariantMap{{"index", index++},
                                               {"AspectRatioName", GetResourceString(ratio.labelKey)},
                                               {"Ratio", ratio.width / ratio.height}};
  }
  return plain + ofSites;
}

void CropState::SelectConstraint(int index) {
  SetSelectedConstraintIndex(index);
  SetCropConstraintText(GetResourceString(AspectRatios()[index].labelKey));
}

void CropTool::Forget() {
  fState.data.reset();
  fState.SetInternalBox({});
}

void CropTool::Open() {
  fContext.OpenPanel(EditTool::Crop);
  // The tool is laid out when this render arrives, which ends the guard.
  fContext.SetBusy(true);
  fContext.Render(false);
}

void CropTool::Commit() {
  fContext.ClosePanels();
  fContext.Render(true);
}

void CropTool::Cancel() {
  fContext.UndoOpenTool();
  fContext.ClosePanels();
  fContext.RefreshAfterHistoryChange();
}

void CropTool::FollowRender(const EditSnapshot& snapshot) {
  if (!fState.data) Arrange(snapshot);
}

void CropTool::Arrange(const EditSnapshot& snapshot) {
  const CropData& data =
      fState.data.emplace(fContext.View().holder, fContext.OriginalImageSize(), snapshot.crop, snapshot.orientation);
  fState.SetStraightenMaximum(data.StraightenLimit());
  fState.SetPictureRatio(data.PictureRatio());
  fState.SelectConstraint(snapshot.constraintIndex);
  ShowBox();
}

void CropTool::FollowHistory() {
  if (!fState.data) return;
  fContext.Queue().Ask(EditSnapshot::Read, [this](const EditSnapshot& snapshot) {
    if (fState.data) Arrange(snapshot);
  });
}

void CropTool::FollowHolder() {
  if (!fState.data) return;
  fState.data =
      CropData(fContext.View().holder, fContext.OriginalImageSize(), fState.data->Values(), fState.data->Orientation());
  ShowBox();
}

void CropTool::ShowBox() {
  const CropData& data = *fState.data;
  const QSizeF holder = fContext.View().holder;
  const QSizeF whole = fContext.OriginalImageSize();
  const ScaleRotation turn = GetScaleRotationFrom(data.Orientation());
  const double fit = FitScale(Turned(whole, turn.angle), RoomForPicture(holder));
  const QSizeF size = whole * fit;
  const QPointF centre = data.CropCenterInImage() * fit;
  const QSizeF origin = (holder - size) / 2;

  fContext.ShowTransform({
      .size = size,
      .centre = centre,
      .rotation = data.Rotation(),
      .scaleX = turn.scaleX * data.Scale() / fit,
      .scaleY = data.Scale() / fit,
      .translation = data.CropRect().center() - QPointF(origin.width(), origin.height()) - centre,
  });
  fState.SetInternalBox(data.CropRect());
  fState.SetStraightenValue(data.Angle());
}

void CropTool::HandOver(bool render) {
  const auto handOver = [crop = fState.data->Values(),
                         constraint = fState.SelectedConstraintIndex()](IImageEditService& engine) {
    engine.SetCropValues(crop);
    engine.SetSelectedConstraintIndex(constraint);
  };
  fContext.LeaveOriginalView();
  fContext.BeginUndoStep();
  fContext.Queue().Post(handOver, kCropSubject);
  if (render) fContext.Render(false);
}

void CropTool::ChangeInEngine(EngineQueue::Job change) {
  if (!fState.data) return;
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
  ChangeInEngine([](IImageEditService& engine) {
    engine.SetOrientation(KvoImageOrientation::FQImageOrientationNormal);
    engine.SetCropValues({});
    engine.SetSelectedConstraintIndex(kFreeAspectRatio);
  });
}

void CropTool::SelectAspectRatio(int index) {
  if (!fState.data) return;
  CropData& data = *fState.data;
  const QRectF box = data.CropRect();
  const AspectRatio& ratio = AspectRatios()[index];
  if (index != kFreeAspectRatio) {
    data.SetAspectRatio(index == kOriginalAspectRatio ? data.PictureRatio() : ratio.width / ratio.height);
  }
  if (index == fState.SelectedConstraintIndex() && data.CropRect() == box) return;
  fState.SelectConstraint(index);
  ShowBox();
  HandOver(/*render=*/true);
}

void CropTool::AddOrRemoveBorders(bool add) {
  if (!fState.data) return;
  fContext.LeaveOriginalView();
  fContext.BeginUndoStep();
  fContext.Queue().Post(
      [add, &border = fState.borderIndexBeforeCrop, render = fContext.RenderJob(false)](IImageEditService& engine) {
        if (!add) border = engine.GetCurrentBorderIndex();
        if (border > 0) engine.ApplyBorder(add ? border : 0);
        if (border > 0 || add) render(engine);
        if (add) border = 0;
      });
}

void CropTool::Straighten(double angle) {
  if (!fState.data) return;
  fState.data->Straighten(angle);
  ShowBox();
  HandOver(/*render=*/false);
}

void CropTool::DragStarted() {
  if (!fState.data) return;
  AddOrRemoveBorders(false);
  fState.data->BeginDrag();
}

void CropTool::DragHandles(Qt::Edges edges, QPointF shift) {
  if (!fState.data) return;
  fState.data->MoveEdges(edges, shift, /*keepRatio=*/fState.SelectedConstraintIndex() != kFreeAspectRatio);
  fState.SetInternalBox(fState.data->CropRect());
}

void CropTool::DragBox(QPointF shift) {
  if (!fState.data) return;
  fState.data->MoveBox(shift);
  fState.SetInternalBox(fState.data->CropRect());
}

void CropTool::DragCompleted() {
  if (!fState.data) return;
  ShowBox();
  HandOver(/*render=*/false);
  AddOrRemoveBorders(true);
}

}  // namespace Kiravo
