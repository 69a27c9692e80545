#pragma once

#include <chrono>
#include <functional>

#include "platform/async.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// What the edit page says of its work: whether it is busy, the text over the picture, and whether its controls take
/// input. Markup reads it as `viewModel.Status`.
class EditStatus : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditStatus is made by the edit page's view model")

 public:
  EditStatus();

  /// The guard against overlapping operations. A render ends it, unless a long call of the engine is under way.
  KIRAVO_PROPERTY(bool, ImageActivityInProgress);
  /// Setting it also shows or, if it is empty, hides it.
  KIRAVO_PROPERTY(QString, ImageActivityStatusText);
  KIRAVO_PROPERTY(bool, ImageActivityStatusTextVisibility);
  KIRAVO_PROPERTY(bool, IsMainControlEnabled, true);
  /// The editor has been cleaned up for leaving.
  KIRAVO_PROPERTY(bool, IsCleanupDoneCompleted);
  /// A panel, such as the preferences or the sign-in, lies over the whole page; its markup says so.
  KIRAVO_PROPERTY(bool, PageCovered);

  /// A text that is set meanwhile stays; `function` is called in any case.
  void HideImageActivityStatusTextAfter(std::chrono::seconds timeOut, std::function<void()> function = {});
  /// Answers whether the internet can be reached, and says so for a moment if not.
  bool CheckNetworkStatusAndDisplayMsg();
  Task<> WaitForImageActivityToCompleteAsync();

 private:
  /// Counts the status texts, so that a timer hides only its own.
  int fStatusSerial = 0;
};

}  // namespace Kiravo
