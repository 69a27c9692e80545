/*
 * Loads the frames, selects the one that the engine reports, and applies a chosen frame as an edit
 * by its index.
 */
#include "edit/lists/frames_tool.h"

#include "edit/lists/thumb_loading.h"

namespace Kiravo {

void FramesTool::Open() {
  fContext.OpenEditPanel(EditTool::Frames, *this);
  Refresh();
}

void FramesTool::Refresh() {
  if (fContext.OpenTool() != EditTool::Frames) return;
  LoadThumbList(fContext, fFrames, [this] {
    // Asked once the list has loaded, so that there are items to select; a negative index, such as
    // -1, selects item 0.
    fContext.Queue().Ask([](IImageEditService& engine) { return engine.GetCurrentBorderIndex(); },
                         [this](int index) { fFrames.Select(std::max(index, 0)); });
  });
}

void FramesTool::Choose(ThumbListItemData* item) {
  fContext.LeaveOriginalView();
  if (!item || item->IsItemSelected() || !fContext.HasPicture()) return;
  const int index = item->ItemIndex();
  fFrames.Select(index);
  fContext.ApplyEdit([index](IImageEditService& engine) { engine.ApplyBorder(index); });
}

void FramesTool::Apply() {
  const ThumbListItemData* frame = fFrames.SelectedItem();
  // Item 0 is also what `Refresh` selects for a negative index, and it gets no undo step here.
  if (!frame || frame->ItemIndex() == 0) return;
  fContext.History()->EndUndoStep();
  fContext.ApplyEdit([index = frame->ItemIndex()](IImageEditService& engine) { engine.ApplyBorder(index); });
}

void FramesTool::ShowThumbnail(const QImage& thumbnail) {
  for (ThumbListItemData* item : fFrames.Items()) item->SetItemThumb(thumbnail);
}

}  // namespace Kiravo
