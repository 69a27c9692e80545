/*
 * Emits the first-use tips, the hint about neighbouring photos and navigation errors as signals,
 * and counts in the application settings what has been shown.
 */
#include "edit/hints/hints.h"

#include <limits>

#include "edit/edit_page_view_model.h"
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
  // Written before the signal goes out, so a second call for the same kind returns false even
  // while the first tip is still showing.
  SetApplicationSettingsForKey(key, kYes);
  return true;
}

void EndImageNavigationHint() {
  SetApplicationSettingsForKey(kNavigationHintCountKey, std::numeric_limits<int>::max() - 1);
}

void EditHints::ShowCoachMark(CoachMarkKind kind) {
  if (ShouldShowCoachMark(kind)) emit coachMarkShown(GetResourceString(kCoachMarks[int(kind)].textKey));
}

void EditHints::CoachMarkFinished() {
  if (fModel.OpenTool() == EditTool::Looks) ShowImageNavigationHintIfDue();
}

void EditHints::ShowImageNavigationHintIfDue() {
  if (!fModel.HasPreviousImage() && !fModel.HasNextImage()) return;
  // Counts 0 to 14 pass and each showing adds one, so the hint appears fifteen times;
  // `EndImageNavigationHint` stores a far larger count to stop it early.
  if (GetApplicationSettingsForKey(kNavigationHintCountKey, 0) >= kMostNavigationHints) return;
  emit navigationHintShown();
  IncrementApplicationSetting(kNavigationHintCountKey);
}

void EditHints::ShowImageNavigationError(const QString& message) { emit navigationErrorShown(message); }

}  // namespace Kiravo
