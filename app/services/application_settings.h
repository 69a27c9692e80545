#pragma once

#include <QString>
#include <QVariant>

#include <type_traits>

#include "platform/local_settings.h"
#include "platform/service_locator.h"

namespace Kiravo {

/// The value stored under `key`; `fallback` when there is none or, in a damaged file, one of another type.
template <class T>
T GetApplicationSettingsForKey(const QString& key, const T& fallback) {
  const QVariant value = Service<LocalSettings>().Value(key);
  return value.metaType() == QMetaType::fromType<T>() ? value.value<T>() : fallback;
}

inline QString GetApplicationSettingsForKey(const QString& key, const char* fallback) {
  return GetApplicationSettingsForKey(key, QString(fallback));
}

inline void SetApplicationSettingsForKey(const QString& key, const QVariant& value) {
  Service<LocalSettings>().SetValue(key, value);
}

/// Adds one to a counter, which starts at 0, and returns its new value.
int IncrementApplicationSetting(const QString& key);

/// The values of stored flags.
inline constexpr char kYes[] = "Yes";
inline constexpr char kNo[] = "No";

/// The keys that more than one feature uses. The others stand beside their feature.
namespace SettingKey {

/// Text of a number: how often the main page has been shown.
inline constexpr char kAppInstance[] = "AppInstance";
inline constexpr char kAppVersion[] = "kvowAppVersion";
inline constexpr char kFirstInstalledVersion[] = "kvowFirstInstalledVersion";
inline constexpr char kIsNewUser[] = "Is_New_User";
inline constexpr char kOnboardingShownVersion[] = "OnBoarding_Screen_Shown_Last_Version";
inline constexpr char kSelectedImageDisplayName[] = "selectedImageDisplayName";
/// "PROD" or "STAGE".
inline constexpr char kServerStage[] = "ServerStageUsed";
inline constexpr char kSignUpMandatory[] = "SignUp_Mandatory";
/// Boolean.
inline constexpr char kTrackingEnabled[] = "QuilletEnabled";

}  // namespace SettingKey

/// Stands for the first version of an installation from before versions were recorded.
inline constexpr char kUnrecordedFirstVersion[] = "0.9.0.0";

bool IsNewUser();

}  // namespace Kiravo
