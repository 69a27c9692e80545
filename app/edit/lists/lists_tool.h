#pragma once

#include "edit/lists/lists_state.h"
#include "edit/tool_context.h"
#include "platform/async.h"

namespace Kiravo {

/// The looks and the adjustments: their lists of thumbnails, their sliders, and the user's own looks. The lists of all
/// three are kept in its state.
class ListsTool {
 public:
  explicit ListsTool(ToolContext& context) : fContext(context) {}

  ListsState& State() { return fState; }

  void LoadLooks();
  /// Brings the open list in line with the engine.
  void Refresh();

  void ListItemClicked(const ThumbListItemData& item);
  void LooksValuesChanged(double value);

  /// Keeps the present edits as a look of the user's own, lists it and applies it. Says so if that cannot be done.
  Task<bool> SaveLook(QString name);
  /// Asks, and deletes the applied look if it is one of the user's own.
  Task<> DeleteSelectedLook();

  /// A thumbnail that the engine has drawn.
  void ShowThumbnail(const QImage& thumbnail, int index, KvoViewPreviewType type);

 private:
  void LoadList(KvoViewPreviewType type, std::function<void()> then);
  void SelectCustomLook(const QString& presetName);
  void SelectLook(int index);
  void ShowCurrentLook();
  void ShowLookStrength(int amount);
  void RebuildLooks(std::function<void()> then);
  Task<> DeleteCustomLookConfirmed(int index, QString name);

  bool IsOpen(EditTool::Id tool) const { return fContext.OpenTool() == tool; }

  ToolContext& fContext;
  ListsState fState;
};

}  // namespace Kiravo
