#pragma once

#include "edit/lists/lists_state.h"
#include "edit/tool_context.h"
#include "platform/async.h"

namespace Kiravo {

/// The looks tool: a list of looks, the strength of the chosen one, and the user's own looks. Its panel calls it and
/// reads the list and the slider in the lists' state.
class LooksTool : public QObject, public RailTool {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("LooksTool is made by the edit page's view model")
  Q_PROPERTY(Kiravo::ListsState* Lists READ Lists CONSTANT)

 public:
  /// `lists` is shared with the other tools of lists.
  LooksTool(ToolContext& context, ListsState& lists) : fContext(context), fState(lists) {}

  ListsState& State() { return fState; }
  ListsState* Lists() const { return &fState; }

  void Open() override;
  /// Hides the strength's slider.
  void Close() override { fState.SetLooksSliderShown(false); }
  /// Brings the open list in line with the engine.
  void Refresh();

  /// Applies the look of `item`, one of the list's.
  void Choose(const ThumbListItemData& item);
  /// The user has moved the strength's slider to `value`, 0 to 200.
  Q_INVOKABLE void MoveSlider(double value);
  /// Asks for a name, and keeps the present edits as a look of the user's own by that name.
  Q_INVOKABLE void AddLook();
  /// Asks, and deletes the applied look if it is one of the user's own.
  Q_INVOKABLE void DeleteLook() { Detach(DeleteSelectedLook(), "LooksTool::DeleteSelectedLook"); }

  /// Keeps the present edits as a look of the user's own, lists it and applies it. Says so if that cannot be done.
  Task<bool> SaveLook(QString name);
  /// Asks, and deletes the applied look if it is one of the user's own.
  Task<> DeleteSelectedLook();

 private:
  void SelectCustomLook(const QString& presetName);
  void SelectLook(int index);
  void ShowCurrentLook();
  void ShowLookStrength(int amount);
  void RebuildLooks(std::function<void()> then);
  Task<> DeleteCustomLookConfirmed(int index, QString name);

  Task<> AskNameAndSave();
  bool IsOpen() const { return fContext.OpenTool() == EditTool::Looks; }

  ToolContext& fContext;
  ListsState& fState;
};

}  // namespace Kiravo
