#include "edit/hints/hints.h"

#include <limits>

#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr char kNavigationHintCountKey[] = "image_navigation_shown_number";
constexpr int kMostNavigationHints = 15;

}  // namespace

bool ShouldShowCoachMark(CoachMarkKind kind) {
  const char* key = kCoachMarks[int(kind)].shownKey;
  if (Service<LocalSettings>().Contains(key)) return false;
  SetApplicationSettingsForKey(key, kYes);
  return true;
}

void EndImageNavigationHint() {
  SetApplicationSettingsForKey(kNavigationHintCountKey, std::numeric_limits<int>::max() - 1);
}

ConnectionTable EditPage::HintConnections() {
  return {
      Store(EditConnection::NavigationHint, fHints.navigationStoryboard),
      Store(EditConnection::CoachMark, fHints.coachMarkStoryboard)
          .On("finished", &EditPage::OnCoachMarkAnimationCompleted),
      Store(EditConnection::CoachMarkText, fHints.coachMarkText),
  };
}

void EditPage::ShowCoachMark(CoachMarkKind kind) {
  if (!ShouldShowCoachMark(kind)) return;
  fHints.coachMarkText.SetText(GetResourceString(kCoachMarks[int(kind)].textKey));
  fHints.coachMarkStoryboard.Begin();
}

void EditPage::OnCoachMarkAnimationCompleted() {
  if (fViewModel.OpenTool() == EditTool::Looks) ShowImageNavigationHintIfDue();
}

void EditPage::ShowImageNavigationHintIfDue() {
  if (!fViewModel.HasPreviousImage() && !fViewModel.HasNextImage()) return;
  if (GetApplicationSettingsForKey(kNavigationHintCountKey, 0) >= kMostNavigationHints) return;
  fHints.navigationStoryboard.Begin();
  IncrementApplicationSetting(kNavigationHintCountKey);
}

}  // namespace Kiravo
