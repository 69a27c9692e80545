/*
 * Provides a stored counter and the new-user flag on top of the settings store.
 */
#include "services/application_settings.h"

#include <limits>

namespace Kiravo {

int IncrementApplicationSetting(const QString& key) {
  // Capped before adding, so 2147483647 stays there instead of overflowing.
  const int count = std::min(GetApplicationSettingsForKey(key, 0), std::numeric_limits<int>::max() - 1) + 1;
  SetApplicationSettingsForKey(key, count);
  return count;
}

bool IsNewUser() { return GetApplicationSettingsForKey(SettingKey::kIsNewUser, kNo) == kYes; }

}  // namespace Kiravo
