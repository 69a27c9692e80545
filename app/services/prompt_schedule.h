#pragma once

#include "services/app_utility.h"
#include "services/application_settings.h"

namespace Kiravo {

/// A prompt that is shown after so many occasions, and then not again until the next build.
struct PromptSchedule {
  const char* countKey;
  const char* shownBuildKey;
  int occasionsNeeded;

  bool WasShownForThisBuild() const {
    return GetApplicationSettingsForKey(shownBuildKey, "") == AppUtility::GetAppVersion();
  }
  /// Gives the new count.
  int CountOccasion() const { return IncrementApplicationSetting(countKey); }
  bool IsDue() const { return GetApplicationSettingsForKey(countKey, 0) >= occasionsNeeded && !WasShownForThisBuild(); }
  void MarkShown() const {
    SetApplicationSettingsForKey(countKey, 0);
    SetApplicationSettingsForKey(shownBuildKey, AppUtility::GetAppVersion());
  }
};

/// Counts both saves and returns to the main page.
inline constexpr PromptSchedule kBetaInvitation = {"Get_Beta_Users_Session_Count", "Get_Beta_Users_Last_Build_Version",
                                                   6};

/// Whether there is a beta programme and this user is one of those it looks for.
bool IsInvitedToBeta();

}  // namespace Kiravo
