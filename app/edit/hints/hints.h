#pragma once

#include <QObject>

#include "edit/edit_types.h"
#include "xaml/user_control.h"

namespace Kiravo {

class EditPageViewModel;

/// True once for each installation.
bool ShouldShowCoachMark(CoachMarkKind kind);

/// The user has found the way to the other pictures of a folder, and needs no more telling.
void EndImageNavigationHint();

/// The notices that come and go at the top of the picture: the first-use hint of each command and tool, the hint about
/// the neighbouring photos, and why there is no photo to step to. Markup shows what its signals say, and reads it as
/// `viewModel.Hints`.
class EditHints : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditHints is made by the edit page's view model")

 public:
  explicit EditHints(const EditPageViewModel& model) : fModel(model) {}

  /// Only the first time for each kind.
  void ShowCoachMark(CoachMarkKind kind);
  /// While the folder has other photos, and only the first few times.
  void ShowImageNavigationHintIfDue();
  void ShowImageNavigationError(const QString& message);

  /// The coach mark has come and gone.
  Q_INVOKABLE void CoachMarkFinished();

 signals:
  // In lower case, as markup names their handlers.
  void coachMarkShown(const QString& text);
  void navigationHintShown();
  void navigationErrorShown(const QString& message);

 private:
  const EditPageViewModel& fModel;
};

}  // namespace Kiravo
