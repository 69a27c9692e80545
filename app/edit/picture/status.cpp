/*
 * Runs the status text, its timed hiding and the wait for a running activity. A serial number ties
 * each timer to the text it was started for.
 */
#include "edit/picture/status.h"

#include <QTimer>

#include "services/app_utility.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

EditStatus::EditStatus() {
  connect(this, &EditStatus::ImageActivityStatusTextChanged, this, [this] {
    ++fStatusSerial;
    SetImageActivityStatusTextVisibility(!ImageActivityStatusText().isEmpty());
  });
}

void EditStatus::HideImageActivityStatusTextAfter(std::chrono::seconds timeOut, std::function<void()> function) {
  // A timer started at serial 5 finds 6 if a new text has come since, and leaves that text alone.
  QTimer::singleShot(timeOut, this, [this, serial = ++fStatusSerial, function = std::move(function)] {
    if (serial == fStatusSerial) SetImageActivityStatusText({});
    if (function) function();
  });
}

bool EditStatus::CheckNetworkStatusAndDisplayMsg() {
  if (AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) return true;
  SetImageActivityStatusText(GetResourceString("NoNetworkError"));
  // Has to follow the text, whose change would otherwise outdate the timer.
  HideImageActivityStatusTextAfter(2s);
  return false;
}

Task<> EditStatus::WaitForImageActivityToCompleteAsync() {
  // Checked again after each change, as a new activity may have begun meanwhile.
  while (ImageActivityInProgress()) {
    Completion<bool> changed;
    connect(
        this, &EditStatus::ImageActivityInProgressChanged, this, [changed] { changed.Complete(true); },
        Qt::SingleShotConnection);
    co_await changed;
  }
}

}  // namespace Kiravo
