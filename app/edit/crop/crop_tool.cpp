// The view model's side of the crop tool. Every command and gesture leaves the engine's crop up to date.

#include "edit/crop/crop_state.h"
#include "edit/edit_page_view_model.h"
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

void EditPageViewModel::SetUpCropTool() {
  connect(this, &EditPageViewModel::HistoryChanged, this, &EditPageViewModel::UndoRedoCropImage);
  connect(this, &EditPageViewModel::CropBoxVisibleChanged, this, [this] {
    fCrop->data.reset();
    fCrop->SetInternalBox({});
  });
}

void EditPageViewModel::CropImage() {
  OpenEditPanel(SelectedEdit::kCrop);
  // The tool is laid out when this render arrives.
  SetImageActivityInProgress(true);
  RenderFitToScreen(false);
}

void EditPageViewModel::CommitCrop() {
  CollapsedState();
  RenderFitToScreen(true);
}

void EditPageViewModel::CancelCrop() {
  UndoOpenTool();
  CollapsedState();
  RefreshAfterHistoryChange();
}

void EditPageViewModel::ResetCropEditPanel(const EditSnapshot& snapshot) {
  const CropData& data = fCrop->data.emplace(fView.holder, OriginalImageSize(), snapshot.crop, snapshot.orientation);
  fCrop->SetStraightenMaximum(data.StraightenLimit());
  fCrop->SetPictureRatio(data.PictureRatio());
  fCrop->SelectConstraint(snapshot.constraintIndex);
  ApplyCropTransform();
}

void EditPageViewModel::UndoRedoCropImage() {
  if (!fCrop->data) return;
  fQueue.Ask(EditSnapshot::Read, [this](const EditSnapshot& snapshot) {
    if (fCrop->data) ResetCropEditPanel(snapshot);
  });
}

void EditPageViewModel::ChangeOrientationCropMode() {
  if (!fCrop->data) return;
  fCrop->data = CropData(fView.holder, OriginalImageSize(), fCrop->data->Values(), fCrop->data->Orientation());
  ApplyCropTransform();
}

void EditPageViewModel::ApplyCropTransform() {
  const CropData& data = *fCrop->data;
  const ScaleRotation turn = GetScaleRotationFrom(data.Orientation());
  const double fit = FitScale(Turned(OriginalImageSize(), turn.angle), RoomForPicture(fView.holder));
  const QSizeF size = OriginalImageSize() * fit;
  const QPointF centre = data.CropCenterInImage() * fit;
  const QSizeF origin = (fView.holder - size) / 2;

  SetEditImageWidth(size.width());
  SetEditImageHeight(size.height());
  SetCenterX(centre.x());
  SetCenterY(centre.y());
  SetRotation(data.Rotation());
  SetScaleX(turn.scaleX * data.Scale() / fit);
  SetScaleY(data.Scale() / fit);
  SetTranslateX(data.CropRect().center().x() - origin.width() - centre.x());
  SetTranslateY(data.CropRect().center().y() - origin.height() - centre.y());
  fCrop->SetInternalBox(data.CropRect());
  fCrop->SetStraightenValue(data.Angle());
}

void EditPageViewModel::SetCropValuesOnEditorSide(bool doLiveRender) {
  const auto handOver = [crop = fCrop->data->Values(),
                         constraint = fCrop->SelectedConstraintIndex()](IImageEditService& engine) {
    engine.SetCropValues(crop);
    engine.SetSelectedConstraintIndex(constraint);
  };
  LeaveOriginalView();
  AddUndoEntryAndUpdateUI();
  fQueue.Post(handOver, kCropSubject);
  if (doLiveRender) RenderFitToScreen(false);
}

void EditPageViewModel::ChangeCropInEngine(EngineQueue::Job change) {
  if (!fCrop->data) return;
  ApplyEdit(std::move(change));
  UndoRedoCropImage();
}

void EditPageViewModel::RotatePicture(bool clockwise) {
  TrackAction(kEditCategory, clockwise ? "Crop: RotateRight" : "Crop: RotateLeft");
  ChangeCropInEngine([clockwise](IImageEditService& engine) { engine.Rotate(clockwise); });
}

void EditPageViewModel::FlipPicture(bool vertical) {
  TrackAction(kEditCategory, vertical ? "Crop: FlipV" : "Crop: FlipH");
  ChangeCropInEngine([vertical](IImageEditService& engine) { engine.Flip(vertical); });
}

void EditPageViewModel::ResetCrop() {
  ChangeCropInEngine([](IImageEditService& engine) {
    engine.SetOrientation(KvoImageOrientation::FQImageOrientationNormal);
    engine.SetCropValues({});
    engine.SetSelectedConstraintIndex(kFreeAspectRatio);
  });
}

void EditPageViewModel::AspectRatioListItem_Click(int inItemIndex) {
  if (!fCrop->data) return;
  CropData& data = *fCrop->data;
  const QRectF box = data.CropRect();
  const AspectRatio& ratio = AspectRatios()[inItemIndex];
  if (inItemIndex != kFreeAspectRatio) {
    data.SetAspectRatio(inItemIndex == kOriginalAspectRatio ? data.PictureRatio() : ratio.width / ratio.height);
  }
  if (inItemIndex == fCrop->SelectedConstraintIndex() && data.CropRect() == box) return;
  fCrop->SelectConstraint(inItemIndex);
  ApplyCropTransform();
  SetCropValuesOnEditorSide(/*doLiveRender=*/true);
}

void EditPageViewModel::AddOrRemoveBordersInCropMode(bool inAdd) {
  if (!fCrop->data) return;
  LeaveOriginalView();
  AddUndoEntryAndUpdateUI();
  fQueue.Post([inAdd, &border = fCrop->borderIndexBeforeCrop, render = RenderJob(false)](IImageEditService& engine) {
    if (!inAdd) border = engine.GetCurrentBorderIndex();
    if (border > 0) engine.ApplyBorder(inAdd ? border : 0);
    if (border > 0 || inAdd) render(engine);
    if (inAdd) border = 0;
  });
}

void EditPageViewModel::StraightenValueChanged(double angle) {
  if (!fCrop->data) return;
  fCrop->data->Straighten(angle);
  ApplyCropTransform();
  SetCropValuesOnEditorSide(/*doLiveRender=*/false);
}

void EditPageViewModel::Crop_Drag_Started() {
  if (!fCrop->data) return;
  AddOrRemoveBordersInCropMode(false);
  fCrop->data->BeginDrag();
}

void EditPageViewModel::Crop_Drag_Handles(Qt::Edges edges, QPointF shift) {
  if (!fCrop->data) return;
  fCrop->data->MoveEdges(edges, shift, /*keepRatio=*/fCrop->SelectedConstraintIndex() != kFreeAspectRatio);
  fCrop->SetInternalBox(fCrop->data->CropRect());
}

void EditPageViewModel::CropBoxDrag(QPointF shift) {
  if (!fCrop->data) return;
  fCrop->data->MoveBox(shift);
  fCrop->SetInternalBox(fCrop->data->CropRect());
}

void EditPageViewModel::Crop_Drag_Completed() {
  if (!fCrop->data) return;
  ApplyCropTransform();
  SetCropValuesOnEditorSide(/*doLiveRender=*/false);
  AddOrRemoveBordersInCropMode(true);
}

}  // namespace Kiravo
