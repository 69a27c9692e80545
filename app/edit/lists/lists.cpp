
/*
 * Sets up the looks' slider, finds the list for each kind of preview, and empties the lists and
 * their flags together.
 */
#include "edit/lists/lists_state.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

constexpr double kFullLookStrength = 100;

}  // namespace

ListsState::ListsState() {
  // Raises the default maximum of 100 to 200, which puts the designed strength in the middle.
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

void ListsState::ShowThumbnail(const QImage& thumbnail, int index, KvoViewPreviewType type) {
  const ThumbList* list = OfType(type);
  // A thumbnail is dropped quietly when its type has no list or the list gives no item for the
  // index.
  if (ThumbListItemData* item = list ? list->Item(index) : nullptr) item->SetItemThumb(thumbnail);
}

}  // namespace Kiravo
