#include "services/save_preferences.h"

#include "services/application_settings.h"

namespace Kiravo::SavePreferences {
namespace {

constexpr char kJpegQualityKey[] = "USER_PREFERRED_JPEG_QUALITY_LOCAL_SETTINGS_KEY";
constexpr char kSizeKey[] = "USER_PREFERRED_SIZE_LOCAL_SETTINGS_KEY";

}  // namespace

int JpegQuality() {
  const int percent = GetApplicationSettingsForKey(kJpegQualityKey, kDefaultJpegQuality);
  return percent >= 0 && percent <= 100 ? percent : kDefaultJpegQuality;
}

void SetJpegQuality(int percent) { SetApplicationSettingsForKey(kJpegQualityKey, percent); }

int Size() {
  const int pixels = GetApplicationSettingsForKey(kSizeKey, kOriginalSize);
  return pixels > 0 ? pixels : kOriginalSize;
}

void SetSize(int pixels) { SetApplicationSettingsForKey(kSizeKey, pixels); }

}  // namespace Kiravo::SavePreferences
