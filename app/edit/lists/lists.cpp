// What the three lists share, and the borders, which need nothing more.

#include "edit/lists/lists_tool.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

constexpr double kFullLookStrength = 100;

}  // namespace

ListsState::ListsState() {
  fLooksSlider.SetMaximum(2 * kFullLookStrength);
  fLooksSlider.SetValue(kFullLookStrength);
}

ThumbList* ListsState::OfType(KvoViewPreviewType type) {
  return type == LOOKS ? &fLooks : type == ADJUST ? &fAdjustments : type == BORDER ? &fBorders : nullptr;
}

void ListsState::ReleaseThumbLists() {
  for (ThumbList* list : {&fLooks, &fAdjustments, &fBorders}) list->Release();
  SetIsCustomLook(false);
  SetAdjustmentsSecondSliderEnabled(false);
  SetVignetteEnabled(false);
}

void ListsTool::LoadList(KvoViewPreviewType type, std::function<void()> then) {
  ThumbList* list = fState.OfType(type);
  if (list->IsBuilt()) {
    then();
    ReloadPreviews(type);
    return;
  }
  const auto read = [type](IImageEditService& engine) {
    // The looks are not known before they are initialised.
    if (type == LOOKS) engine.InitializePreviewItems(type);
    return ReadCatalogue(engine, type);
  };
  fContext.Queue().Ask(read, [this, type, list, then = std::move(then)](const std::vector<CatalogueEntry>& catalogue) {
    if (!fContext.HasPicture()) return;
    if (!list->IsBuilt()) list->Build(catalogue);
    then();
    ReloadPreviews(type);
  });
}

void ListsTool::ReloadPreviews(KvoViewPreviewType type) {
  const int size = qRound(kThumbnailSize * fContext.View().devicePixelRatio);
  const int count = int(fState.OfType(type)->Items().size());
  fContext.Queue().Post([=](IImageEditService& engine) {
    for (const KvoViewPreviewType each : {LOOKS, ADJUST, BORDER}) engine.CancelPreviews(each);
    // These items are made from the present edits; the looks stay what they are.
    if (type != LOOKS) engine.InitializePreviewItems(type);
    engine.RenderPreviews(size, 0, count, type);
  });
}

void ListsTool::Refresh() {
  if (IsOpen(EditTool::Looks)) LoadList(LOOKS, [this] { ShowCurrentLook(); });
  if (IsOpen(EditTool::Adjust)) LoadList(ADJUST, [this] { SetUpAdjustmentSliders(); });
  if (IsOpen(EditTool::Frames)) LoadList(BORDER, [this] { ShowCurrentBorder(); });
}

void ListsTool::ShowThumbnail(const QImage& thumbnail, int index, KvoViewPreviewType type) {
  const ThumbList* list = fState.OfType(type);
  if (type == BORDER) {
    // The borders differ only by their overlays.
    for (ThumbListItemData* item : list->Items()) item->SetItemThumb(thumbnail);
  } else if (ThumbListItemData* item = list ? list->Item(index) : nullptr) {
    item->SetItemThumb(thumbnail);
  }
}

void ListsTool::ListItemClicked(const ThumbListItemData& item) {
  fContext.LeaveOriginalView();
  if (item.IsItemSelected() || !fContext.HasPicture()) return;
  const int index = item.ItemIndex();
  if (IsOpen(EditTool::Looks)) SelectLook(index);
  if (IsOpen(EditTool::Adjust)) SelectAdjustment(index);
  if (IsOpen(EditTool::Frames)) {
    fState.Borders()->Select(index);
    fContext.ApplyEdit([index](IImageEditService& engine) { engine.ApplyBorder(index); });
  }
}

void ListsTool::LoadBorders() {
  fContext.OpenPanel(EditTool::Frames);
  Refresh();
}

void ListsTool::ApplyBorders() {
  const ThumbListItemData* border = fState.Borders()->SelectedItem();
  if (!border || border->ItemIndex() == 0) return;
  fContext.EndUndoStep();
  fContext.ApplyEdit([index = border->ItemIndex()](IImageEditService& engine) { engine.ApplyBorder(index); });
}

void ListsTool::ShowCurrentBorder() {
  fContext.Queue().Ask([](IImageEditService& engine) { return engine.GetCurrentBorderIndex(); },
                       [this](int index) { fState.Borders()->Select(std::max(index, 0)); });
}

}  // namespace Kiravo
