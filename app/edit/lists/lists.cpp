// What the lists of the looks and of the adjustments share.

#include "edit/lists/lists_tool.h"

#include "edit/lists/thumb_loading.h"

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
  LoadThumbList(fContext, *fState.OfType(type), std::move(then));
}

void ListsTool::Refresh() {
  if (IsOpen(EditTool::Looks)) LoadList(LOOKS, [this] { ShowCurrentLook(); });
}

void ListsTool::ShowThumbnail(const QImage& thumbnail, int index, KvoViewPreviewType type) {
  const ThumbList* list = fState.OfType(type);
  if (ThumbListItemData* item = list ? list->Item(index) : nullptr) item->SetItemThumb(thumbnail);
}

void ListsTool::ListItemClicked(const ThumbListItemData& item) {
  fContext.LeaveOriginalView();
  if (item.IsItemSelected() || !fContext.HasPicture()) return;
  const int index = item.ItemIndex();
  if (IsOpen(EditTool::Looks)) SelectLook(index);
}

}  // namespace Kiravo
