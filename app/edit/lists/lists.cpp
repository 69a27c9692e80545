// What the three lists share, and the borders, which need nothing more.

#include "edit/edit_page_view_model.h"
#include "edit/lists/lists_state.h"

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

void EditPageViewModel::LoadList(KvoViewPreviewType type, std::function<void()> then) {
  ThumbList* list = fLists->OfType(type);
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
  fQueue.Ask(read, [this, type, list, then = std::move(then)](const std::vector<CatalogueEntry>& catalogue) {
    if (!HasPicture()) return;
    if (!list->IsBuilt()) list->Build(catalogue);
    then();
    ReloadPreviews(type);
  });
}

void EditPageViewModel::ReloadPreviews(KvoViewPreviewType type) {
  const int size = qRound(kThumbnailSize * fView.devicePixelRatio);
  const int count = int(fLists->OfType(type)->Items().size());
  fQueue.Post([=](IImageEditService& engine) {
    for (const KvoViewPreviewType each : {LOOKS, ADJUST, BORDER}) engine.CancelPreviews(each);
    // These items are made from the present edits; the looks stay what they are.
    if (type != LOOKS) engine.InitializePreviewItems(type);
    engine.RenderPreviews(size, 0, count, type);
  });
}

void EditPageViewModel::RefreshOpenList() {
  if (LooksPanelVisible()) LoadList(LOOKS, [this] { ShowCurrentLook(); });
  if (AdjustPanelVisible()) LoadList(ADJUST, [this] { SetUpAdjustmentSliders(); });
  if (BorderPanelVisible()) LoadList(BORDER, [this] { ShowCurrentBorder(); });
}

void EditPageViewModel::setThumbImage(QImage thumbnail, int index, KvoViewPreviewType type) {
  const auto show = [this, thumbnail = std::move(thumbnail), index, type] {
    const ThumbList* list = fLists->OfType(type);
    if (type == BORDER) {
      // The borders differ only by their overlays.
      for (ThumbListItemData* item : list->Items()) item->SetItemThumb(thumbnail);
    } else if (ThumbListItemData* item = list ? list->Item(index) : nullptr) {
      item->SetItemThumb(thumbnail);
    }
  };
  QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void EditPageViewModel::ListItemClicked(const ThumbListItemData& item) {
  LeaveOriginalView();
  if (item.IsItemSelected() || !HasPicture()) return;
  const int index = item.ItemIndex();
  if (LooksPanelVisible()) SelectLook(index);
  if (AdjustPanelVisible()) SelectAdjustment(index);
  if (BorderPanelVisible()) {
    fLists->Borders()->Select(index);
    ApplyEdit([index](IImageEditService& engine) { engine.ApplyBorder(index); });
  }
}

void EditPageViewModel::LoadBorders() {
  OpenEditPanel(SelectedEdit::kBorder);
  RefreshOpenList();
}

void EditPageViewModel::ApplyBorders() {
  const ThumbListItemData* border = fLists->Borders()->SelectedItem();
  if (!border || border->ItemIndex() == 0) return;
  fUndoEntryPending = true;
  ApplyEdit([index = border->ItemIndex()](IImageEditService& engine) { engine.ApplyBorder(index); });
}

void EditPageViewModel::ShowCurrentBorder() {
  fQueue.Ask([](IImageEditService& engine) { return engine.GetCurrentBorderIndex(); },
             [this](int index) { fLists->Borders()->Select(std::max(index, 0)); });
}

}  // namespace Kiravo
