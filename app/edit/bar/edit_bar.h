#pragma once

#include <QObject>

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

class EditHints;
class EditPageViewModel;

/// The commands of the bar that act on the edits: undo, redo, auto fix and compare. Each does nothing while the page
/// is busy, and the first use of each shows its hint. Markup calls it as `viewModel.Bar`.
class EditBar : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditBar is made by the edit page's view model")

 public:
  EditBar(EditPageViewModel& model, EditHints& hints) : fModel(model), fHints(hints) {}

  /// While the original shows, only goes back to the edits.
  Q_INVOKABLE void Undo();
  Q_INVOKABLE void Redo();
  /// Waits for the operation under way, and then turns auto fix on or off; while the original shows, only goes back to
  /// the edits.
  Q_INVOKABLE void AutoFix() { Detach(AutoFixWhenIdle(), "EditBar::AutoFixWhenIdle"); }
  /// Switches between the original and the edits.
  Q_INVOKABLE void Compare();

 private:
  Task<> AutoFixWhenIdle();

  EditPageViewModel& fModel;
  EditHints& fHints;
};

}  // namespace Kiravo
