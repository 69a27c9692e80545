#pragma once

#include "edit/lists/thumb_list.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The frames tool: a list of frames, each shown around the picture. Its panel calls it and reads its list.
class FramesTool : public Kiravo::ObservableObject, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("FramesTool is made by the edit page's view model")
  Q_PROPERTY(Kiravo::ThumbList* List READ List CONSTANT)

 public:
  /// `frames` is kept with the other lists.
  FramesTool(ToolContext& context, ThumbList& frames) : fContext(context), fFrames(frames) {}

  ThumbList* List() const { return &fFrames; }

  void Open() override;
  /// Brings the list in line with the engine, while the tool is open.
  void Refresh();
  /// Puts the frame of `item`, one of the list's, around the picture.
  Q_INVOKABLE void Choose(Kiravo::ThumbListItemData* item);
  /// Makes the frame that is showing an undo step of its own.
  void Apply();

  /// The engine draws one thumbnail for all frames, which differ only by their overlays.
  void ShowThumbnail(const QImage& thumbnail);

 private:
  ToolContext& fContext;
  ThumbList& fFrames;
};

}  // namespace Kiravo
